/*
 * Lends a page's own picture to the background of the leaf window and later takes it back. Loading
 * swaps the picture in and keeps the one it replaced; releasing reverses the swap and frees the
 * page's picture. Between the two, the saved picture belongs to this object.
 */
#include "panels/widgets/mox_enum_canvas.h"

#include "framework/widgets/app_common.h"
#include "image/dib_core.h"
#include "panels/family/panel_helpers.h"
#include "platform/text_format.h"
#include "program/constants.h"

namespace {

app_common_canvas* leaf_background() {
    app_win* w = panel_window(PANEL_ENUM);
    return w && w->body->background && w->body->background->live ? w->body->background : nullptr;
}

} // namespace

mox_enum_canvas::mox_enum_canvas(mox_enum_class* leaf) : owner(leaf) {}
mox_enum_canvas::~mox_enum_canvas() { release(); }

int mox_enum_canvas::load(const char* name) {
    // The earlier page must be undone first, or the picture saved below would be that page's and
    // not the body's own.
    release();
    char short_name[128];
    text_format(short_name, sizeof short_name, "Renum\\canvas\\%s.jpg", {name ? name : ""});
    dib* picture = load_skin_picture(short_name, 0);
    if (!picture) picture = load_skin_picture("Renum\\canvas\\blank.jpg", 0);
    if (!picture) return 0;
    app_common_canvas* canvas = leaf_background();
    dib* replaced = canvas ? canvas->swap_image(picture) : nullptr;
    // A null result means no swap took place, so the new picture is still ours to free.
    if (!replaced) {
        dib_free(picture);
        return 0;
    }
    saved_image = replaced;
    panel_image = picture;
    loaded = 1;
    return 1;
}

void mox_enum_canvas::release() {
    if (loaded) {
        app_common_canvas* canvas = leaf_background();
        // The pointer comparison makes sure that only our own picture is swapped out, not one set
        // by someone else since.
        dib* ours = canvas && canvas->picture == panel_image ? canvas->swap_image(saved_image) : nullptr;
        if (ours) {
            dib_free(ours);
        } else {
            // The body is gone or holds another picture: ours went with it; the saved one is ours.
            dib_free(saved_image);
        }
    }
    loaded = 0;
    saved_image = nullptr;
    panel_image = nullptr;
}

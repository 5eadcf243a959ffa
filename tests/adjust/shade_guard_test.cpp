// The shade panel's preview in the running program (headless, in this process): it scales the
// shadow's distance by the current layer's width, so that with no open document there is nothing
// to scale by. The program has no such state of its own (it always holds a document), so the
// test closes it under the open panel as the menu tests do. The preview then shows its copy
// unshadowed, the distance roller offers no steps, and with the document back the shadow shows.
#include "adjust/filter/filter_panels.h"
#include "document/layers/layer_bitmap.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "image/dib_core.h"
#include "image/regions/rgn_shape.h"
#include "panels/board/mox_board.h"
#include "panels/widgets/mox_enum_preview.h"
#include "panels/widgets/mox_value_roll.h"
#include "shell/startup/parameter_store.h"
#include "tests/panels/panel_fixture.h"

#include <algorithm>
#include <string>

namespace {

// The image and alpha bytes of a layer.
std::string layer_bytes(const layer_bitmap* b) {
    std::string all(reinterpret_cast<const char*>(b->image_bits), dib_stride_for(b->width, 24) * size_t(b->height));
    if (b->alpha_bits)
        all.append(reinterpret_cast<const char*>(b->alpha_bits), dib_stride_for(b->width, 8) * size_t(b->height));
    return all;
}

class shade_guard : public panel_test {};

TEST_F(shade_guard, without_a_document_the_preview_shows_its_copy_unshadowed) {
    // A red block on a transparent layer (the shade group is unavailable on an opaque one).
    ASSERT_EQ(doc->data->add_layer(false), 1);
    rgn* block = rgn_create_rect(100, 60, 120, 80);
    doc->set_selection(block);
    rgn_free(block);
    doc->fill_selection(RGB(200, 30, 40), 1.0f);
    doc->set_selection(nullptr);
    g_params.back_colour.colour = RGB(0, 0, 0);
    g_params.opacity = 1.0f;
    layer_bitmap* layer = doc->current_layer_bitmap();
    ASSERT_EQ(layer->kind, LAYER_KIND_ALPHA);
    const LONG width = layer->width, height = layer->height;

    board()->select_tab(1, 3, 0);
    pump();
    mox_list_class* list = board()->list;
    ASSERT_TRUE(list && list->open_group && list->open_group->open_leaf);
    auto* shade = dynamic_cast<mox_dark_shade_enum*>(list->open_group->open_leaf);
    ASSERT_NE(shade, nullptr);
    ASSERT_TRUE(shade->preview && shade->preview->source);
    ASSERT_NE(shade->rolls[1], nullptr);
    EXPECT_EQ(shade->rolls[1]->positions, std::max(width, height));
    // Far enough that the shadow shows on the small copy.
    shade->rolls[1]->set_position(width / 10);

    struct row {
        const char* name;
        void (*spoil)(mox_file*);
        bool shadowed;
        int steps; // shade_distance_steps()
    };
    const row rows[] = {
        {"the document", [](mox_file*) {}, true, int(std::max(width, height))},
        {"no open document", [](mox_file* d) { d->is_open = 0; }, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        r.spoil(doc);
        EXPECT_EQ(shade_distance_steps(), r.steps);
        shade->recompute_preview();
        doc->is_open = 1;
        ASSERT_TRUE(shade->preview->source && shade->preview->work);
        EXPECT_EQ(layer_bytes(shade->preview->work) != layer_bytes(shade->preview->source), r.shadowed);
        // With the document back the shadow shows again.
        shade->recompute_preview();
        EXPECT_NE(layer_bytes(shade->preview->work), layer_bytes(shade->preview->source));
    }
}

} // namespace

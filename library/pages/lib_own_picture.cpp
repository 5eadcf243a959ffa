// Adding an own picture to the background or the character library: the picture a user picks
// is stored under the next number with its thumbnail.
#include "framework/system/app_system.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_png.h"
#include "image/dib_composite.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "library/pages/lib_page.h"
#include "panels/widgets/mox_enum_page.h"
#include "platform/system/win_file.h"
#include "program/records/env_record.h"
#include "program/services.h"

// Lets the user pick a picture, saves it under the next number of the page's folder and writes a
// 61 x 46 JPEG thumbnail beside it. lib_page::add_own_picture runs the sequence and calls
// lib_write_thumbnail once the picture itself is saved; the list learns of the item only after
// both writes succeed. The thumbnail takes picture and alpha scaled to the same size, so they
// still match when composited onto white.
int lib_write_thumbnail(const char* path, const dib* picture, const dib* alpha) {
    dib* result = dib_create(lib_page::own_thumb_width, lib_page::own_thumb_height, true, 0xFFFFFF);
    dib* scaled = dib_create(lib_page::own_thumb_width, lib_page::own_thumb_height, true, 0xFFFFFF);
    dib* scaled_alpha = alpha ? dib_create(lib_page::own_thumb_width, lib_page::own_thumb_height, false, 0) : nullptr;
    int written = 0;
    // A null scaled_alpha counts as a failure only when an alpha was passed in.
    if (result && scaled && (!alpha || scaled_alpha) && dib_copy_scaled(scaled, picture, true) &&
        (!alpha || dib_copy_scaled(scaled_alpha, alpha, true))) {
        dib_composite(result, 0, 0, dib_width(result), dib_height(result), scaled, scaled_alpha, 0, 1.0f);
        written = dib_save_jpeg(path, result);
    }
    dib_free(result);
    dib_free(scaled);
    dib_free(scaled_alpha);
    return written;
}

int lib_page::add_own_picture(HWND owner, bool with_alpha) {
    if (!has_room()) return 0;
    // The token is a copy held on the stack, so it can still be read if the page is deleted while
    // the picture box is open.
    const std::shared_ptr<int> token = alive();
    dib* alpha = nullptr;
    dib* picture = pick_image(owner, with_alpha ? &alpha : nullptr);
    // A cancelled box and a closed page leave the same way, without a message and without using a
    // member of the page.
    if (!picture || !*token) {
        dib_free(picture);
        dib_free(alpha);
        return 0;
    }
    // A picture without an alpha of its own size is kept fully opaque.
    if (with_alpha && (!alpha || dib_width(alpha) != dib_width(picture) || dib_height(alpha) != dib_height(picture))) {
        dib_free(alpha);
        alpha = dib_create(dib_width(picture), dib_height(picture), false, 255);
    }
    const int number = next_number();
    char item_path[RESOURCE_PATH_SIZE], thumb_path[RESOURCE_PATH_SIZE];
    // Number 12 with alpha gives "012.png" and "012i.jpg"; without alpha the item is "012.jpg".
    own_item_path(number, with_alpha ? "%03d.png" : "%03d.jpg", item_path, sizeof item_path);
    own_item_path(number, "%03di.jpg", thumb_path, sizeof thumb_path);
    lib_make_own_folder(folder);
    // The thumbnail goes last: a number is listed only once its thumbnail exists.
    const bool stored = with_alpha
                            ? alpha && dib_save_png(item_path, picture, alpha) &&
                                  lib_write_thumbnail(thumb_path, picture, alpha)
                            : dib_save_jpeg(item_path, picture) && lib_write_thumbnail(thumb_path, picture, nullptr);
    dib_free(picture);
    dib_free(alpha);
    if (!stored) {
        delete_file_if_exists(item_path);
        delete_file_if_exists(thumb_path);
        lib_report(owner, "lib_nosave");
        return 0;
    }
    list->append_entry();
    return 1;
}

// moxtool macro: reads macro files and plays them headlessly onto a picture or a document.
#include "document/mox_file.h"
#include "image/regions/rgn_border.h"
#include "macro/macro_player.h"
#include "macro_records/mox_macro_data.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_file.h"
#include "platform/utf8_text.h"
#include "program/constants.h"
#include "tools/moxtool/doc_desktop.h"
#include "tools/moxtool/moxtool_command.h"
#include "tools/moxtool/stock_tree.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Loads a macro file into a mox_macro_data store, then counts its records, prints them or plays
// them onto a document. Each verb goes through load_or_fail first. info and dump only read the
// records; play sets up the stock tree, a desktop, the opacity table and a document, then steps
// the store's position through the records while moving the platform clock along, and exports the
// document at the end.
int run_macro(int argc, char** argv);

const moxtool_command macro_command{
    "macro",
    "  moxtool macro info FILE.mxm              format, record count and the records of each kind\n"
    "  moxtool macro dump FILE.mxm              one line a record: its kind and fields\n"
    "  moxtool macro play FILE.mxm IN OUT       plays every record onto IN (a picture or a document) and\n"
    "                                           writes the result by OUT's extension (.png, .bmp, .mox ...)\n",
    run_macro};

// The frame the view fits the document into, as the program's default window.
constexpr LONG frame_width = 1024;
constexpr LONG frame_height = 768;

// The table is indexed by the kind's number, so its order is fixed and it must reach up to
// MACRO_KIND_LAST. Kinds outside that range read as unknown instead of indexing past the table.
const char* kind_name(int kind) {
    static const char* const names[] = {"none", "pen",      "eraser", "clone", "fill",   "draw",
                                        "text", "girl",     "effect", "kind9", "adjust", "filter",
                                        "edge", "gradient", "noise",  "shade", "blur"};
    return kind >= 0 && kind <= MACRO_KIND_LAST ? names[kind] : "unknown";
}

std::string text_field(const macro_record& r, int at) {
    char out[macro_at::font_field_size];
    const char* field = reinterpret_cast<const char*>(r.bytes + at);
    // The field may be full without a closing zero, so strnlen limits the read to one byte less
    // than the field.
    utf8_from_legacy(out, sizeof out, field, strnlen(field, macro_at::font_field_size - 1));
    return out;
}

// Prints the fields common to all records, then those that belong to the kind. The parts carry no
// line break and the last printf closes the line, so a new case must not print its own or dump
// would lose its one line per record.
void print_record(int index, const macro_record& r) {
    std::printf("%d %s sub %d size %dx%d fore %06X back %06X opacity %.3f", index, kind_name(r.kind()), r.sub_kind(),
                r.i16(macro_at::doc_width), r.i16(macro_at::doc_height), r.u32(macro_at::fore_colour),
                r.u32(macro_at::back_colour), double(r.f32(macro_at::opacity)));
    switch (r.kind()) {
    case MACRO_KIND_ENGINE:
    case MACRO_KIND_RUB:
        std::printf(" at %d,%d pressure %.3f%s event %d/%d pen %d%s size %.2f texture %d", r.i32(macro_at::x),
                    r.i32(macro_at::y), double(r.f32(macro_at::pressure)),
                    r.i32(macro_at::has_pressure) ? "" : " (none)", r.i32(macro_at::event_index),
                    r.i32(macro_at::event_count), r.i32(macro_at::pen_key), r.i32(macro_at::erasing) ? " erasing" : "",
                    double(r.f32(macro_at::size)), r.i32(macro_at::texture));
        break;
    case MACRO_KIND_CLONE:
        std::printf(" at %d,%d from %d,%d pressure %.3f size %.2f", r.i32(macro_at::x), r.i32(macro_at::y),
                    r.i32(macro_at::source_x), r.i32(macro_at::source_y), double(r.f32(macro_at::pressure)),
                    double(r.f32(macro_at::size)));
        break;
    case MACRO_KIND_FILL:
        std::printf(" at %d,%d drag %d,%d tolerance %d strength %.3f texture %d", r.i32(macro_at::x), r.i32(macro_at::y),
                    r.i32(macro_at::fill_dx), r.i32(macro_at::fill_dy), r.i32(macro_at::fill_tolerance),
                    double(r.f32(macro_at::fill_strength)), r.i32(macro_at::fill_texture));
        break;
    case MACRO_KIND_DRAW: {
        const int32_t n = r.i32(macro_at::draw_count);
        std::printf(" pen %d width %d texture %d points %d:", r.i32(macro_at::draw_pen_key),
                    r.i32(macro_at::draw_width), r.i32(macro_at::draw_texture), n);
        // The count comes from the record and may exceed the room for points, so the loop also
        // stops at draw_max_points. x and y lie in separate runs of 16-bit values: point 3 is read
        // at draw_xs + 6 and draw_ys + 6.
        for (int i = 0; i < n && i < macro_at::draw_max_points; i++)
            std::printf(" %d,%d", r.i16(macro_at::draw_xs + 2 * i), r.i16(macro_at::draw_ys + 2 * i));
        break;
    }
    case MACRO_KIND_FONT:
        std::printf(" at %d,%d \"%s\" face \"%s\" height %d bold %d italic %d underline %d strike %d mirror %d "
                    "flip %d fade %d shadow %d outline %d texture %d",
                    r.i32(macro_at::x), r.i32(macro_at::y), text_field(r, macro_at::font_text).c_str(),
                    text_field(r, macro_at::font_face).c_str(), r.i32(macro_at::font_height), r.i32(macro_at::font_bold),
                    r.i32(macro_at::font_italic), r.i32(macro_at::font_underline), r.i32(macro_at::font_strike),
                    r.i32(macro_at::font_mirror), r.i32(macro_at::font_flip), r.i32(macro_at::font_fade),
                    r.i32(macro_at::font_shadow), r.i32(macro_at::font_outline), r.i32(macro_at::font_texture));
        break;
    case MACRO_KIND_GIRL:
        std::printf(" at %d,%d set %d index %d action %d frame %d", r.i32(macro_at::x), r.i32(macro_at::y),
                    r.i32(macro_at::girl_set), r.i32(macro_at::girl_index), r.i32(macro_at::girl_action),
                    r.i32(macro_at::girl_frame));
        break;
    case MACRO_KIND_EFFECT:
        std::printf(" from %d,%d to %d,%d radius %d strength %.3f width %.3f", r.i32(macro_at::fx_x0),
                    r.i32(macro_at::fx_y0), r.i32(macro_at::fx_x1), r.i32(macro_at::fx_y1), r.i32(macro_at::fx_radius),
                    double(r.f32(macro_at::fx_strength)), double(r.f32(macro_at::fx_width)));
        break;
    default:
        // The kinds from MACRO_KIND_ADJUST to the last share three plain values; a kind that has
        // neither a case nor a place in this range gets just the common fields.
        if (r.kind() >= MACRO_KIND_ADJUST && r.kind() <= MACRO_KIND_LAST)
            std::printf(" values %d %d %d", r.i32(macro_at::value0), r.i32(macro_at::value1), r.i32(macro_at::value2));
        break;
    }
    std::printf("\n");
}

// The file's own magic (the store converts older files as it reads them).
const char* format_of(const char* path) {
    FILE* f = crt_fopen(path, "rb");
    if (!f) return "unknown";
    unsigned char magic[2] = {0, 0};
    const size_t got = std::fread(magic, 1, 2, f);
    std::fclose(f);
    // The low byte comes first: bytes 34 12 give 0x1234. A file too short for two bytes gives 0.
    // Whatever lacks the old magic is reported as current, which is reasonable because info asks
    // only after the store has loaded the file.
    const unsigned value = got == 2 ? unsigned(magic[0] | magic[1] << 8) : 0;
    return value == MACRO_MAGIC_OLD ? "older (converted)" : "current";
}

// Returns 0 once the store is filled. Otherwise it reports the reason and returns the failure
// code, which the callers hand straight back as their own result.
int load_or_fail(mox_macro_data* store, const char* path) {
    if (!store->usable()) return moxtool_fail("out of memory");
    if (store->load(path)) return 0;
    const std::string message = std::string("cannot read ") + path + ": " + store->last_error();
    return moxtool_fail(message.c_str());
}

int info(const char* path) {
    auto store = std::make_unique<mox_macro_data>();
    if (int failed = load_or_fail(store.get(), path)) return failed;
    // The slots go beyond the named kinds, so records of a kind without a name are counted too and
    // listed as unknown. Kinds with no records are left out.
    int per_kind[256] = {};
    for (int i = 0; i < store->count; i++) per_kind[store->records[i].kind()]++;
    std::printf("format %s\nrecords %d\n", format_of(path), store->count);
    for (int k = 0; k < 256; k++)
        if (per_kind[k]) std::printf("kind %d %s: %d\n", k, kind_name(k), per_kind[k]);
    return 0;
}

int dump(const char* path) {
    auto store = std::make_unique<mox_macro_data>();
    if (int failed = load_or_fail(store.get(), path)) return failed;
    for (int i = 0; i < store->count; i++) print_record(i, store->records[i]);
    return 0;
}

int play(const char* macro_path, const char* in, const char* out) {
    auto store = std::make_unique<mox_macro_data>();
    if (int failed = load_or_fail(store.get(), macro_path)) return failed;

    // Pens, tips, textures and character sets from the stock tree, as the program finds them.
    const moxtool_doc::stock_tree stock;
    if (!stock.found()) return moxtool_fail("cannot find the stock tree beside the program");
    moxtool_doc::desktop desktop(frame_width, frame_height);
    if (!desktop.ready()) return moxtool_fail("cannot make the frame");
    // From here on errors go into result instead of returning at once, so that opacity_table_free
    // at the end is still reached. The inner block also destroys doc before that table is freed.
    opacity_table_init();
    int result = 0;
    {
        mox_file doc;
        if (!doc.init()) {
            result = moxtool_fail("out of memory");
        } else if (!doc.open(in)) {
            const std::string message = std::string("cannot open ") + in + ": " + doc.last_error();
            result = moxtool_fail(message.c_str());
        } else {
            // The document joins the desktop before its view is fitted, since the fit depends on
            // the frame.
            desktop.attach(doc);
            doc.view->fit_to_view();
            store->document = &doc;
            // As the macro panel plays: one record a tick of its 10 ms timer, from the first.
            store->go_home();
            // The loop itself moves the position on. The clock is pushed forward by hand, without
            // real waiting, so at 10 ms a tick 300 records take 3000 ms of program time. An empty
            // macro skips the loop and goes straight to the export.
            while (store->position < store->count) {
                macro_play_current(store.get(), nullptr);
                store->position++;
                platform_clock_advance(TIMER_MACRO_MS);
            }
            // The player is dropped before the export reads the document, and while doc is still
            // alive.
            store->drop_player();
            if (!doc.export_document(out, false)) {
                const std::string message = std::string("cannot write ") + out + ": " + doc.last_error();
                result = moxtool_fail(message.c_str());
            }
        }
    }
    opacity_table_free();
    return result;
}

int run_macro(int argc, char** argv) {
    // The count includes the verb itself and has to match exactly: info and dump take one path,
    // play takes three.
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return info(argv[1]);
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return dump(argv[1]);
    if (argc == 4 && std::strcmp(argv[0], "play") == 0) return play(argv[1], argv[2], argv[3]);
    return moxtool_usage(macro_command);
}

} // namespace

#pragma once
// Shared helpers of the macro tests: a document shown in a headless frame with a macro store
// bound to it, the independent python reader of macro files, and byte builders.
#include "document/mox_file.h"
#include "image/regions/rgn_border.h"
#include "macro_records/mox_macro_data.h"
#include "platform/system/platform_clock.h"
#include "tests/macro/mxm_reader.h"
#include "tests/support/test_paths.h"
#include "tools/moxtool/doc_desktop.h"
#include "tools/moxtool/stock_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class mox_pen_engine;

namespace macro_test {

constexpr LONG frame_width = 1024, frame_height = 768;

// A document of the size, fitted into a 1024 x 768 frame, and a valid store that maps through
// its view and plays on it. The store records once record() is called.
class macro_doc {
public:
    macro_doc(LONG width, LONG height) : desktop_(frame_width, frame_height) {
        ready_ = desktop_.ready() && doc.init() && doc.new_document(width, height);
        desktop_.attach(doc);
        doc.view->fit_to_view();
        store = std::make_unique<mox_macro_data>();
        store->clear();
        store->valid = 1;
        store->document = &doc;
    }
    bool ready() const { return ready_ && store->usable(); }
    void record(bool on = true) { store->recording = on ? 1 : 0; }
    // The screen point of a document point through the view.
    LONG screen_x(LONG x, LONG y) const { return doc.doc_to_screen_x(x, y); }
    LONG screen_y(LONG x, LONG y) const { return doc.doc_to_screen_y(x, y); }

    mox_file doc;
    std::unique_ptr<mox_macro_data> store;

private:
    moxtool_doc::desktop desktop_;
    bool ready_ = false;
};

// The players' resources from the built stock tree, found as the program finds it (pens, tips,
// textures, character sets), and the opacity table, for the life of the object.
class stock_resources {
public:
    stock_resources() { opacity_table_init(); }
    ~stock_resources() { opacity_table_free(); }
    stock_resources(const stock_resources&) = delete;
    stock_resources& operator=(const stock_resources&) = delete;

private:
    moxtool_doc::stock_tree tree_;
};

// A point of a stroke: document position and pressure.
struct stroke_point {
    int x, y;
    float pressure;
};

// Paints a stroke on the document's current layer as a pen page does (the pen, its size, one
// segment a pointer event 10 ms apart, in the current colour and opacity) and records every
// event on the store, as the page's recorder calls do.
void paint_and_record(macro_doc& m, mox_pen_engine& engine, int key, float size, const std::vector<stroke_point>& pts);

// Little-endian field builders.
inline std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string file_header(uint16_t magic, int32_t count, int32_t position) {
    return le16(magic) + le32(uint32_t(count)) + le32(uint32_t(position));
}
inline std::string record_bytes(const macro_record& r) {
    return std::string(reinterpret_cast<const char*>(r.bytes), MACRO_RECORD_SIZE);
}

// The offset of the first byte where two files differ, -1 when they are equal (keeps failure
// messages short).
inline long first_difference(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(n);
}

} // namespace macro_test

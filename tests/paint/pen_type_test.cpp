// The pen-type picker: lists read from their files (at most 100 entries, ending at the first
// missing one), the remembered choice kept within the list, icons loaded or left blank; and
// the pen-type lists of the stock tree offer every pen of the table, each with an icon that shows
// its stroke.
#include "paint/pen/pen_type.h"

#include "framework/host/resource_paths.h"
#include "image/dib_core.h"
#include "paint/pen/pen_resources.h"
#include "paint/pen/pen_table.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string g_base;
void resolver(char* out, const char* name) {
    resolve_resource_path(g_base.c_str(), nullptr, out, name, g_base.c_str());
}

struct resolver_scope {
    explicit resolver_scope(const std::string& base) {
        g_base = base;
        pen_set_resource_resolver(resolver);
    }
    ~resolver_scope() { pen_set_resource_resolver(nullptr); }
};

// A list file with "num" and the given keys as entries i0, i1, ...; a key of -1 leaves its
// entry out.
std::string list_text(int num, std::initializer_list<int> keys) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>" + std::to_string(num) +
                       "</num>\n</info>\n";
    int i = 0;
    for (int key : keys) {
        if (key != -1)
            text += "<i" + std::to_string(i) + ">\n<type>" + std::to_string(key) + "</type>\n</i" + std::to_string(i) +
                    ">\n";
        ++i;
    }
    return text + "</mox>\n";
}

TEST(PenType, ListsChoicesAndIcons) {
    temp_folder folder;
    const std::string lists = folder.path() + "/GLIB/tex/pentype/";
    ASSERT_EQ(run_command("mkdir -p " + lists), 0);
    std::string many = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>150</num>\n</info>\n";
    for (int i = 0; i < 120; ++i)
        many += "<i" + std::to_string(i) + ">\n<type>" + std::to_string(40 + i % 31) + "</type>\n</i" +
                std::to_string(i) + ">\n";
    write_file(lists + "many.xml", many + "</mox>\n");
    write_file(lists + "gap.xml", list_text(6, {40, 41, 42, -1, 44, 45}));
    write_file(lists + "five.xml", list_text(5, {40, 41, 42, 43, 44}));
    write_file(lists + "empty.xml", list_text(0, {}));
    write_file(lists + "stranger.xml", list_text(2, {40, 999}));
    // The icon of pencil_0 ("1-2") as a real picture of another size.
    ASSERT_EQ(run_command("convert -size 30x20 xc:'#204080' " + lists + "1-2.jpg"), 0);
    resolver_scope scope(folder.path() + "/");

    struct row {
        const char* list;
        int remembered;
        int count;
        int chosen;
        int key;
    };
    const row rows[] = {
        {"many", 3, 100, 3, 43},                         // "num" 150 gives at most 100 entries
        {"gap", 5, 3, 2, 42},                            // the list ends at the missing "i3"
        {"five", 7, 5, 4, 44},                           // a remembered index past the end takes the last entry
        {"five", -2, 5, 0, 40},  {"empty", 3, 0, 0, -1}, // an empty list chooses 0 and has no pen
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.list);
        mox_pen_type picker;
        ASSERT_EQ(picker.load(r.list, r.remembered), 1);
        EXPECT_EQ(picker.loaded, 1);
        EXPECT_EQ(picker.count, r.count);
        EXPECT_EQ(picker.chosen, r.chosen);
        EXPECT_EQ(picker.current_key(), r.key);
        EXPECT_EQ(picker.icon_x, 49);
        EXPECT_EQ(picker.icon_y, 26);
        EXPECT_EQ(picker.icon_width, 50);
        EXPECT_EQ(picker.icon_height, 50);
    }

    mox_pen_type picker;
    ASSERT_EQ(picker.load("stranger", 0), 1);
    ASSERT_EQ(picker.count, 2);
    ASSERT_NE(picker.icons[0], nullptr); // the real icon
    EXPECT_EQ(dib_width(picker.icons[0]), 30);
    EXPECT_EQ(dib_height(picker.icons[0]), 20);
    EXPECT_EQ(picker.icons[1], nullptr); // 999 is no pen: no icon

    ASSERT_EQ(picker.load("five", 1), 1);
    ASSERT_NE(picker.icons[1], nullptr); // "1-3" is missing: a blank white icon
    EXPECT_EQ(dib_width(picker.icons[1]), 50);
    EXPECT_EQ(dib_height(picker.icons[1]), 50);
    EXPECT_TRUE(dib_is_24bit(picker.icons[1]));
    const BYTE* p = dib_pixel_ptr(picker.icons[1], 25, 25);
    EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);

    char key[64];
    POINT anchor{};
    EXPECT_EQ(picker.hint_at(POINT{60, 40}, POINT{0, 0}, key, sizeof key, &anchor), 1);
    EXPECT_STREQ(key, "enum_pentype");
    EXPECT_EQ(anchor.x, 74);
    EXPECT_EQ(anchor.y, 78);
    EXPECT_EQ(picker.hint_at(POINT{99, 40}, POINT{0, 0}, key, sizeof key, &anchor), 0);
    // With the body 100 pixels right and 10 down.
    EXPECT_EQ(picker.hint_at(POINT{160, 50}, POINT{100, 10}, key, sizeof key, &anchor), 1);
    EXPECT_EQ(anchor.x, 174);
    EXPECT_EQ(anchor.y, 88);
    EXPECT_EQ(picker.hint_at(POINT{60, 40}, POINT{100, 10}, key, sizeof key, &anchor), 0);

    // A missing list fails and leaves the picker empty.
    EXPECT_EQ(picker.load("nothing", 2), 0);
    EXPECT_EQ(picker.loaded, 0);
    EXPECT_EQ(picker.current_key(), -1);
    EXPECT_EQ(picker.icons[0], nullptr);
}

// Pixels inside a 24-bit picture's one-pixel frame that are clearly darker than white.
int painted_pixels(const dib* picture) {
    int n = 0;
    for (int y = 1; y + 1 < dib_height(picture); ++y)
        for (int x = 1; x + 1 < dib_width(picture); ++x) {
            const BYTE* p = dib_pixel_ptr(picture, x, y);
            n += p[0] < 200 || p[1] < 200 || p[2] < 200;
        }
    return n;
}

TEST(PenType, StockListsOfferEveryPenWithItsStroke) {
    resolver_scope scope(build_dir() + "/share/mox/");
    std::set<int> offered;
    for (const pen_category& category : pen_categories) {
        if (!category.name[0]) continue;
        SCOPED_TRACE(category.name);
        mox_pen_type picker;
        ASSERT_EQ(picker.load(category.name, 0), 1);
        EXPECT_GT(picker.count, 0);
        for (int i = 0; i < picker.count; ++i) {
            EXPECT_NE(pen_table_find(picker.keys[i]), nullptr) << picker.keys[i];
            ASSERT_NE(picker.icons[i], nullptr);
            // A stroke, not the blank white square a missing icon leaves.
            EXPECT_GT(painted_pixels(picker.icons[i]), 40) << picker.keys[i];
            offered.insert(picker.keys[i]);
        }
    }
    // Every pen of the table is offered on some page.
    for (const pen_table_row& row : pen_table) EXPECT_EQ(offered.count(row.key), 1u) << row.name;
}

} // namespace

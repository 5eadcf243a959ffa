// The stock tree that the build renders into share/mox/: every listed file is there with its
// kind and size, masks are in the form the mask reader takes, the panel skins cover the places
// where the panels put their controls, the language files are well formed and agree, and the
// generator is deterministic and refuses bad recipes.
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_strip.h"
#include "tests/resources/picture_headers.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"
#include "xml/app_xmlobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// One line of the manifest. For kinds without a picture size the numbers stay 0. For a mask, the
// last field can name the picture it belongs to, as a path in the same form as the entry's own.
struct manifest_entry {
    std::string path;
    std::string kind;
    int width = 0;
    int height = 0;
    int frames = 0;
    std::string picture;
};

// Kinds xml, text and data (binary files such as the brush pack) carry no picture size.
bool is_picture(const std::string& kind) { return kind != "xml" && kind != "text" && kind != "data"; }

std::string stock_dir() { return build_dir() + "/share/mox"; }

// Reads the fields separated by blanks, so a path in the manifest cannot contain a space. A line
// such as "RES/same/bok.jpg jpeg 132 26 3" gives three frames of a 132 x 26 strip and leaves the
// picture field empty. If the file cannot be opened the list comes back empty, which the minimum
// count in the first test turns into a failure.
std::vector<manifest_entry> read_manifest() {
    std::vector<manifest_entry> entries;
    std::ifstream in(source_dir() + "/resources/stock_manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        manifest_entry e;
        words >> e.path >> e.kind;
        if (is_picture(e.kind)) words >> e.width >> e.height >> e.frames >> e.picture;
        entries.push_back(e);
    }
    return entries;
}

// Returns the first match, or null when the path is not listed. The pointer leads into the
// caller's vector, so that vector must stay alive and unchanged while the result is in use.
const manifest_entry* find_entry(const std::vector<manifest_entry>& entries, const std::string& path) {
    for (const manifest_entry& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

// Wraps a path for the shell commands below. The path itself must not contain a single quote,
// which would end the quoting early.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Goes from the manifest to the tree; HoldsNothingUnlisted goes the other way, and the two
// together make the list and the files agree. The minimum count keeps an unreadable or nearly
// empty manifest from passing with nothing checked.
TEST(StockTree, EveryListedFileExistsWithItsKindAndSize) {
    const std::vector<manifest_entry> entries = read_manifest();
    ASSERT_GT(entries.size(), 60u);
    std::set<std::string> seen;
    for (const manifest_entry& e : entries) {
        SCOPED_TRACE(e.path);
        // The insertion reports false for a path already in the set, which shows a repeated line
        // that find_entry would hide by returning the first one.
        EXPECT_TRUE(seen.insert(e.path).second) << "listed twice";
        const std::string bytes = read_file(stock_dir() + "/" + e.path);
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        if (!is_picture(e.kind)) continue;
        const picture_info info = read_picture_info(bytes);
        EXPECT_EQ(info.kind, e.kind);
        EXPECT_EQ(info.width, e.width);
        EXPECT_EQ(info.height, e.height);
        // A problem is set for 8-bit masks alone, so for the other kinds this line holds by
        // itself.
        EXPECT_EQ(info.problem, "");
        // These assertions come before the remainder and the division below, where a frame count
        // of 0 would be a division by zero. The upper bound agrees with the generator, which
        // refuses a recipe with frames=31.
        ASSERT_GE(e.frames, 1);
        ASSERT_LE(e.frames, 30);
        EXPECT_EQ(e.width % e.frames, 0) << "frames of unequal width";
        if (!e.picture.empty()) {
            // A mask is cut into frames in step with its picture, so both need the same size and
            // frame count. Later tests that compare just the mask's picture field depend on this
            // check for the sizes.
            const manifest_entry* picture = find_entry(entries, e.picture);
            ASSERT_NE(picture, nullptr) << "mask without its picture";
            EXPECT_EQ(picture->width, e.width);
            EXPECT_EQ(picture->height, e.height);
            EXPECT_EQ(picture->frames, e.frames);
        }
        if (e.kind == "bmp8") {
            // Every frame of a mask must have something to hit (coverage above 20).
            const grey_pixels mask = read_grey_bmp(bytes);
            // The frames lie side by side. In a strip 264 wide with 6 frames a frame is 44 wide,
            // and frame 2 spans columns 88 to 131.
            const int frame_width = e.width / e.frames;
            // The search ends at the first pixel above the threshold. An exact 20 does not count
            // as covered, so a frame holding nothing but faint edges is reported as empty.
            for (int f = 0; f < e.frames; ++f) {
                bool covered = false;
                for (int y = 0; y < mask.height && !covered; ++y)
                    for (int x = f * frame_width; x < (f + 1) * frame_width && !covered; ++x)
                        covered = mask.at(x, y) > 20;
                EXPECT_TRUE(covered) << "frame " << f << " is empty";
            }
        }
    }
}

// Checks the pictures with an independent reader, so a mistake shared by the generator and the
// header reader of these tests would still show. It needs the identify program on the search path.
TEST(StockTree, ImageMagickReadsEveryPictureAtItsListedSize) {
    // The doubled backslash leaves \n in the command for identify to expand, giving one line per
    // image. The bar separates the fields, so no path may contain one.
    std::string command = "identify -format '%i|%m|%w|%h\\n'";
    std::map<std::string, const manifest_entry*> pictures;
    const std::vector<manifest_entry> entries = read_manifest();
    for (const manifest_entry& e : entries) {
        if (!is_picture(e.kind)) continue;
        const std::string path = stock_dir() + "/" + e.path;
        // The map keeps pointers into the list, so entries must not be changed or destroyed before
        // the output has been compared. The same path string goes into the command and comes back
        // in the first field, which is how a line finds its entry.
        pictures[path] = &e;
        command += " " + quoted(path);
    }
    std::string output;
    ASSERT_EQ(run_command(command, &output), 0) << output;
    std::istringstream lines(output);
    std::string line;
    size_t checked = 0;
    // Translates the manifest's kinds into the names that identify prints. Both BMP kinds share
    // one name here, so this test does not tell an 8-bit file from a 24-bit one; the header test
    // does that.
    const std::map<std::string, std::string> formats = {{"jpeg", "JPEG"},
                                                        {"bmp8", "BMP3"},
                                                        {"bmp24", "BMP3"},
                                                        {"png", "PNG"}};
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::stringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) f.push_back(part);
        // A line that is not made of exactly four fields ends the test, since the indexing below
        // would otherwise read past the vector.
        ASSERT_EQ(f.size(), 4u) << line;
        auto it = pictures.find(f[0]);
        ASSERT_NE(it, pictures.end()) << line;
        EXPECT_EQ(f[1], formats.at(it->second->kind)) << f[0];
        EXPECT_EQ(std::stoi(f[2]), it->second->width) << f[0];
        EXPECT_EQ(std::stoi(f[3]), it->second->height) << f[0];
        ++checked;
    }
    // Catches a picture that identify passed over without a line of its own, which the loop over
    // the output could not notice.
    EXPECT_EQ(checked, pictures.size());
}

// The program's own readers: every picture loads as the 24-bit picture of its listed size, and
// every mask becomes a strip of its listed frames that can draw its picture.
TEST(StockTree, TheProgramsReadersTakeEveryPictureAndMask) {
    // The loaded pictures and strips belong to this test, which frees them with the matching
    // function for their type. In the loop the mask files are first loaded as ordinary pictures
    // too.
    const std::vector<manifest_entry> entries = read_manifest();
    for (const manifest_entry& e : entries) {
        if (!is_picture(e.kind)) continue;
        SCOPED_TRACE(e.path);
        const std::string path = stock_dir() + "/" + e.path;
        dib* picture = dib_load_file(path.c_str());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(dib_width(picture), e.width);
        EXPECT_EQ(dib_height(picture), e.height);
        // This holds for 8-bit masks as well: the general reader is expected to hand back 24 bits
        // whatever the depth of the file.
        EXPECT_EQ(dib_bits_per_pixel(picture), 24);
        dib_free(picture);
        if (e.kind != "bmp8") continue;
        // The mask is loaded again, this time through the strip reader, which is told the frame
        // count because the file itself does not store it. A strip 132 wide loaded with 3 frames
        // must report a frame width of 44.
        dib_strip* strip = dib_strip_load(path.c_str(), e.frames);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->frame_count, e.frames);
        EXPECT_EQ(strip->frame_width, e.width / e.frames);
        EXPECT_EQ(strip->height, e.height);
        // A frame without runs has nothing to draw or hit, so each frame needs at least one. This
        // is the strip reader's side of the coverage check made on the raw pixels in the first
        // test.
        for (int f = 0; f < e.frames; ++f) EXPECT_GT(strip->frames[f].run_count, 0) << "frame " << f;
        if (!e.picture.empty()) {
            dib* colour = dib_load_file((stock_dir() + "/" + e.picture).c_str());
            ASSERT_NE(colour, nullptr);
            // The frames are checked against the picture that the mask's manifest line names. A
            // mask without that field skips this part, though its strip has still been checked
            // above.
            for (int f = 0; f < e.frames; ++f)
                EXPECT_EQ(dib_strip_frame_ok(nullptr, f, strip, colour), 1) << "frame " << f;
            dib_free(colour);
        }
        dib_strip_free(strip);
    }
}

// Walks the tree on disk and looks up each regular file in the manifest. Paths are made relative
// to the stock folder first, because that is the form the manifest uses. A file left behind by an
// older build also fails here, until it is removed or listed.
TEST(StockTree, HoldsNothingUnlisted) {
    std::set<std::string> listed;
    for (const manifest_entry& e : read_manifest()) listed.insert(e.path);
    for (const auto& item : std::filesystem::recursive_directory_iterator(stock_dir())) {
        if (!item.is_regular_file()) continue;
        const std::string rel = std::filesystem::relative(item.path(), stock_dir()).string();
        EXPECT_TRUE(listed.count(rel)) << rel << " is built but not listed in the manifest";
    }
}

// Places (in body coordinates) where each panel puts its controls: the body's mask must cover
// them, or the controls would float over nothing. The hide button must lie inside the body.
struct body_case {
    const char* folder;
    const char* background;
    int hide_x, hide_y;                       // -1: no hide button
    std::vector<std::array<int, 4>> controls; // x, y, width, height
};

// For each panel folder this loads the background, mask.bmp and zone.bmp, then checks the control
// rectangles, the drag zone and the hide button against them. When a control moves in a panel, its
// rectangle in this table has to move with it.
TEST(StockTree, PanelBodiesCoverTheirControlsAndHideButtons) {
    // The board has several backgrounds and names back0.jpg here; HoldsWhatThePanelsRead checks
    // that its three backgrounds have one size, so the mask fits them alike. The ad panel has no
    // hide button and uses -1 for both coordinates.
    const std::vector<body_case> cases = {
        {"tool",
         "back.jpg",
         908,
         23,
         {{8, 7, 48, 20},
          {60, 7, 202, 20},
          {280, 3, 116, 24},
          {425, 6, 81, 20},
          {507, 4, 46, 22},
          {554, 5, 308, 20},
          {871, 2, 58, 18}}},
        {"layer",
         "back.jpg",
         3,
         108,
         {{15, 10, 102, 14}, {12, 6, 121, 38}, {20, 47, 110, 152}, {131, 48, 8, 151}, {9, 209, 132, 52}}},
        {"macro", "back.jpg", 3, 60, {{15, 7, 24, 24}, {23, 38, 100, 54}, {15, 106, 123, 8}, {25, 125, 104, 70}}},
        {"board",
         "back0.jpg",
         120,
         83,
         {{3, 11, 52, 54},
          {4, 142, 40, 28},
          {48, 169, 36, 28},
          {76, 212, 36, 28},
          {130, 157, 137, 103},
          {1, 234, 59, 28},
          {176, 166, 22, 22},
          {73, 68, 22, 22}}},
        {"fun", "back.jpg", 59, 10, {{16, 17, 48, 18}, {8, 44, 70, 250}}},
        {"enum", "back.jpg", 479, 59, {{40, 25, 395, 50}, {450, 10, 22, 72}, {295, 30, 180, 40}}},
        {"ad", "back.jpg", -1, -1, {{20, 18, 132, 16}, {24, 34, 143, 36}, {153, 10, 20, 20}}},
    };
    for (const body_case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string dir = stock_dir() + "/RES/win/" + c.folder + "/";
        const picture_info back = read_picture_info(read_file(dir + c.background));
        const grey_pixels mask = read_grey_bmp(read_file(dir + "mask.bmp"));
        const grey_pixels zone = read_grey_bmp(read_file(dir + "zone.bmp"));
        // The sizes must match before the loops below, because the zone's coordinates are used to
        // index the mask and the pixel access has no bounds check. An unreadable mask has size 0 x
        // 0 and stops here as well.
        ASSERT_EQ(back.kind, "jpeg");
        ASSERT_EQ(mask.width, back.width);
        ASSERT_EQ(mask.height, back.height);
        ASSERT_EQ(zone.width, back.width);
        ASSERT_EQ(zone.height, back.height);
        for (const auto& r : c.controls) {
            // Samples nine points per control: one pixel in from each edge, and the middle. The
            // tool panel's control at 8, 7 of 48 x 20 gives columns 9, 32 and 54 and rows 8, 17
            // and 25. The rounded or soft corner pixels are thereby left out.
            const int xs[] = {r[0] + 1, r[0] + r[2] / 2, r[0] + r[2] - 2};
            const int ys[] = {r[1] + 1, r[1] + r[3] / 2, r[1] + r[3] - 2};
            for (int x : xs) {
                for (int y : ys) {
                    // Guards the unchecked pixel access in the next line; a rectangle that reaches
                    // beyond the panel ends the test here.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < mask.width && y < mask.height) << x << "," << y;
                    EXPECT_GT(mask.at(x, y), 20) << "control point " << x << "," << y << " lies off the panel";
                }
            }
        }
        // The drag zone may only grab where the panel is.
        for (int y = 0; y < zone.height; ++y)
            for (int x = 0; x < zone.width; ++x)
                if (zone.at(x, y) > 0) {
                    // Here a mask value of 1 is enough, unlike the 20 asked of the controls, so
                    // the zone may run into the soft edge of the panel. An assertion is used so
                    // that one bad zone gives a single message and not one per pixel.
                    ASSERT_GT(mask.at(x, y), 0) << "zone outside the panel at " << x << "," << y;
                }
        const bool has_hide = std::filesystem::exists(dir + "hide.jpg");
        // The table and the folder must agree in both directions: a button file without
        // coordinates fails, and so do coordinates without a file.
        EXPECT_EQ(has_hide, c.hide_x >= 0);
        if (!has_hide) continue;
        const picture_info hide = read_picture_info(read_file(dir + "hide.jpg"));
        const grey_pixels hide_mask = read_grey_bmp(read_file(dir + "hidea.bmp"));
        // The button strip has six frames, so a sixth of its width is what must fit. Both limits
        // allow the button to touch the right or bottom edge of the background exactly.
        ASSERT_EQ(hide.width % 6, 0);
        EXPECT_EQ(hide_mask.width, hide.width);
        EXPECT_EQ(hide_mask.height, hide.height);
        EXPECT_LE(c.hide_x + hide.width / 6, back.width);
        EXPECT_LE(c.hide_y + hide.height, back.height);
    }
}

// Sections and keys of a language file in file order, read with the program's own reader.
std::map<std::string, std::string> language_keys(const std::string& path, std::string* root) {
    // Keys are stored as "section/key", for example "msg/exit". The texts are copied into strings,
    // so the result outlives the reader object. When the file cannot be loaded or has no root
    // element the map is empty and *root is left as the caller set it.
    std::map<std::string, std::string> keys;
    app_xmlobj xml;
    if (!xml.load_file(path.c_str())) return keys;
    if (xml.first_element == nullptr) return keys;
    *root = xml.first_element->name;
    // Sections are read from the first root element; a second one would be skipped, so its
    // presence is reported.
    EXPECT_EQ(xml.first_element->next, nullptr) << "one root element";
    for (xml_section* s = xml.first_element->first_section; s; s = s->next)
        for (xml_key* k = s->first_key; k; k = k->next) {
            const std::string id = std::string(s->name) + "/" + k->name;
            // A map would silently hide a repeated key, with the later text replacing the earlier
            // one, so the repetition is reported before the value is stored.
            EXPECT_EQ(keys.count(id), 0u) << id << " twice";
            keys[id] = k->value;
        }
    return keys;
}

// The conversions a text expects, in order ("%d", "%s", "%%"...).
std::vector<std::string> conversions(const std::string& text) {
    // Matches a percent sign followed by another one, or by optional flags, width, precision and
    // length and then a conversion letter. "%d of %s" gives "%d" and "%s". A space is a valid
    // flag, so "5% done" yields "% d", just as printf would read it; a literal percent sign has to
    // be written "%%".
    static const std::string conversion("%(%|[-+ 0#]*[0-9]{0,2}(\\.[0-9]{1,2})?(hh|h|ll|l)?[diuxXocsfeEgG])");
    std::vector<std::string> out;
    // Takes the whole match, element 0, so width and precision are part of what is compared: "%3d"
    // and "%d" count as different.
    for (const text_match& found : text_search_all(text, conversion)) out.push_back(found[0]);
    return out;
}

// Runs from the general to the particular: well-formed XML, a complete read by the program's
// reader, equal key sets with equal conversions, and last the list of needed keys. A key added to
// one language must be added to the other in the same change.
TEST(StockTree, LanguageFilesAreWellFormedAndAgree) {
    const std::string enu = stock_dir() + "/LAN/enu/config.xml";
    const std::string chs = stock_dir() + "/LAN/chs/config.xml";
    std::string output;
    EXPECT_EQ(run_command("xmllint --noout " + quoted(enu) + " " + quoted(chs), &output), 0) << output;

    std::string enu_root, chs_root;
    const auto en = language_keys(enu, &enu_root);
    const auto zh = language_keys(chs, &chs_root);
    EXPECT_EQ(enu_root, "mox");
    EXPECT_EQ(chs_root, "mox");
    // The reader stops at the first line it cannot place, so the key counts also show that every
    // key line was read.
    for (const auto* file : {&enu, &chs}) {
        const std::string text = read_file(*file);
        // Matches a line that holds one complete element, with the back-reference asking for the
        // same name at both ends. "<exit>Quit?</exit>" counts, while a line with nothing but
        // "<msg>" does not. Keys therefore have to stand on one line each, or the count below will
        // differ.
        const std::string key_line("^[ \\t]*<([A-Za-z_][A-Za-z0-9_]*)>.*</\\1>[ \\t]*$");
        size_t lines = 0;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) lines += text_full_match(line, key_line) ? 1 : 0;
        // Comparing the pointer with &enu selects the map that belongs to the file being counted.
        // Fewer keys than lines means the reader stopped early or met a repeated key.
        EXPECT_EQ(lines, (file == &enu ? en : zh).size()) << *file;
    }
    for (const auto& [id, value] : en) {
        SCOPED_TRACE(id);
        auto other = zh.find(id);
        ASSERT_NE(other, zh.end()) << "missing in chs";
        EXPECT_FALSE(value.empty());
        EXPECT_FALSE(other->second.empty());
        // Order matters as well as type, because the same arguments are passed whichever language
        // is loaded. "%d of %s" against "%s: %d" would make the program print a number as a
        // string.
        EXPECT_EQ(conversions(value), conversions(other->second)) << "the two texts expect different numbers";
    }
    // The loop above finds keys that the Chinese file lacks; this one finds keys that it has in
    // excess.
    for (const auto& [id, value] : zh) EXPECT_TRUE(en.count(id)) << id << " missing in enu";

    // Texts the shell reads.
    const char* required[] = {"app/appname",
                              "app/fontnormal",
                              "app/fontnumber",
                              "app/fontsinglechar",
                              "win/return",
                              "msg/exit",
                              "msg/save",
                              "msg/ifexist",
                              "msg/noopen",
                              "msg/changesize",
                              "msg/internet",
                              "msg/wallinfo",
                              "dlg/msg",
                              "msg/nowrite",
                              "msg/why_folder",
                              "msg/why_denied",
                              "msg/why_full",
                              "msg/why_long",
                              "msg/why_isfolder",
                              "msg/why_unknown",
                              "msg/noprint",
                              "msg/nowall",
                              "msg/longpath",
                              "msg/layers_left",
                              "hotspot/win_button_hide",
                              "hotspot/win_button_show",
                              "hotspot/tool_logo",
                              "hotspot/tool_hwnd_but0",
                              "hotspot/tool_hwnd_but1",
                              "hotspot/tool_hwnd_but2",
                              "hotspot/tool_shortcut_but0",
                              "hotspot/tool_shortcut_but1",
                              "hotspot/tool_canvas_but3",
                              "hotspot/tool_paste_but2",
                              "hotspot/dlg_msg_yes",
                              "hotspot/dlg_msg_no",
                              "hotspot/dlg_msg_ok",
                              "INFO/scanner",
                              "INFO/canvas_translate",
                              "INFO/canvas_rotate",
                              "INFO/canvas_scale",
                              "board/BUT0",
                              "board/PAINT_PEN_BUT0",
                              "board/LIB_BACK_BUTME",
                              "file/name",
                              "file/info",
                              "file/infoscale0",
                              "file/infoscale1",
                              "file/infosound",
                              "file/dname_null",
                              "file/dname_long",
                              "file/layername_fix",
                              "file/layername_float"};
    // Checking the English map is enough, since the loops above have already compared its keys
    // with those of the Chinese file in both directions.
    for (const char* id : required) EXPECT_TRUE(en.count(id)) << id;
}

// Menu rows are kept in the same section and key form as the texts, so language_keys reads them
// too. Captions may differ between the languages; commands, popup names and access keys may not.
TEST(StockTree, MenusOfBothLanguagesHaveTheSameCommands) {
    std::string output;
    const std::string enu = stock_dir() + "/LAN/enu/menu.xml";
    const std::string chs = stock_dir() + "/LAN/chs/menu.xml";
    EXPECT_EQ(run_command("xmllint --noout " + quoted(enu) + " " + quoted(chs) + " " +
                              quoted(stock_dir() + "/LAN/chs/ad.xml"),
                          &output),
              0)
        << output;
    std::string root;
    const auto en = language_keys(enu, &root);
    const auto zh = language_keys(chs, &root);
    // Two files that failed to load would give two empty maps that agree, so the first item of the
    // bar is asked for before comparing.
    ASSERT_TRUE(en.count("root/i0"));
    // With equal sizes, finding each English key in the Chinese map in the loop below is enough to
    // prove the two key sets identical.
    ASSERT_EQ(en.size(), zh.size());
    // A row is "caption,command[,section]"; both languages must run the same commands and open
    // the same popups, and every popup a row names must exist.
    auto fields = [](const std::string& value) {
        // An empty value gives no fields, which is how a separator appears. "Copy,12,edit" gives
        // three fields. A trailing comma adds none, because reading stops at the end of the text,
        // so "Copy,12," has two.
        std::vector<std::string> out;
        std::stringstream in(value);
        std::string f;
        while (std::getline(in, f, ',')) out.push_back(f);
        return out;
    };
    std::set<std::string> sections;
    // Collects the part of each key before the slash. A popup is a section of the same file, so a
    // row's third field must be one of these names. A section without keys does not appear in the
    // set.
    for (const auto& [id, value] : en) sections.insert(id.substr(0, id.find('/')));
    for (const auto& [id, value] : en) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(zh.count(id));
        const auto a = fields(value);
        const auto b = fields(zh.at(id));
        ASSERT_EQ(a.size(), b.size());
        if (a.empty()) continue; // a separator
        ASSERT_GE(a.size(), 2u);
        EXPECT_EQ(a[1], b[1]);
        // A command that does not begin with a number makes stoi throw, which also fails the test.
        EXPECT_GT(std::stoi(a[1]), 0);
        // The bar's items end with their Alt access key, "&K", the same letter in both.
        const bool bar = id.rfind("root/", 0) == 0;
        // A row of the bar must have exactly four fields. For other rows the expected count is
        // their own size capped at 3, so two or three fields pass and four fail.
        EXPECT_EQ(a.size(), bar ? 4u : std::min<size_t>(a.size(), 3u));
        if (a.size() >= 3) {
            EXPECT_EQ(a[2], b[2]);
            EXPECT_TRUE(sections.count(a[2])) << "popup section " << a[2] << " is missing";
        }
        // The size is asked for again because the expectation above does not stop the test when it
        // fails.
        if (bar && a.size() == 4) {
            EXPECT_EQ(a[3], b[3]);
            // The cast is needed because isupper is undefined for negative values, and char may be
            // signed.
            EXPECT_TRUE(a[3].size() == 2 && a[3][0] == '&' && std::isupper(static_cast<unsigned char>(a[3][1]))) << a[3];
        }
    }
    // The bar's access keys differ from each other.
    std::set<std::string> keys;
    // Walks the numbered items i0, i1 and so on until one is missing. Two items with the same
    // letter would leave it unclear which menu the key opens.
    for (int i = 0; en.count("root/i" + std::to_string(i)); ++i) {
        const auto f = fields(en.at("root/i" + std::to_string(i)));
        if (f.size() == 4) {
            EXPECT_TRUE(keys.insert(f[3]).second) << f[3] << " twice";
        }
    }
    // Every command the menu carries out is offered in a popup of both languages.
    std::set<int> offered;
    // Rows of the bar are left out, so a command that appears just there does not count as
    // offered. The rfind call with position 0 is a test for the prefix "root/".
    for (const auto& [id, value] : en) {
        const auto f = fields(value);
        if (id.rfind("root/", 0) != 0 && f.size() >= 2) offered.insert(std::stoi(f[1]));
    }
    // Looking in the English rows covers both languages, because the loop above has found their
    // commands equal. A command added to the menus should be added here too, or its removal will
    // go unnoticed.
    for (int command : {11,  12,  13,  14,  19,  20,  21,  22,  23,  24,  25,  1025, 26,  27,  28,  29,  30,
                        31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  51,   101, 102, 103, 104, 105,
                        110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,  130, 131, 132, 133, 134})
        EXPECT_TRUE(offered.count(command)) << "command " << command << " is in no popup";
}

// The pictures, masks and files the menu bar, the cursors, the info bar and the help read, at
// the frame counts they are loaded with.
TEST(StockTree, HoldsTheChromeThatTheShellReads) {
    const std::vector<manifest_entry> entries = read_manifest();
    // Looks up a picture and its mask and checks that they have the same frame count and that the
    // mask names this picture. The assertions leave the lambda, not the test, so one missing file
    // does not hide the next.
    auto expect_pair = [&](const std::string& picture, const std::string& mask, int frames) {
        SCOPED_TRACE(picture);
        const manifest_entry* p = find_entry(entries, picture);
        const manifest_entry* m = find_entry(entries, mask);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(m, nullptr) << mask;
        EXPECT_EQ(p->frames, frames);
        EXPECT_EQ(m->frames, frames);
        EXPECT_EQ(m->kind, "bmp8");
        EXPECT_EQ(m->picture, picture);
    };
    // Menu marks and icons come in two frames. Mask names follow one rule throughout: the
    // picture's name with "a" added and the extension .bmp, so arrow.jpg goes with arrowa.bmp.
    for (const char* name : {"arrow", "check"})
        expect_pair(std::string("RES/desktop/menu/") + name + ".jpg", std::string("RES/desktop/menu/") + name + "a.bmp",
                    2);
    // Two levels times three pieces make six pairs of one frame. Their equal widths are checked
    // further down.
    for (const char* level : {"p0_", "p1_"})
        for (const char* piece : {"head", "tail", "body"})
            expect_pair(std::string("RES/desktop/menu/") + level + piece + ".jpg",
                        std::string("RES/desktop/menu/") + level + piece + "a.bmp", 1);
    for (const char* icon : {"i-new", "i-open", "i-save", "i-set", "i-undo", "i-redo", "i-cut", "i-copy", "i-paste",
                             "i-audio", "i-about", "i-help"})
        expect_pair(std::string("RES/desktop/menu/") + icon + ".jpg", std::string("RES/desktop/menu/") + icon + "a.bmp",
                    2);
    // These cursors have two frames, while the scale cursor below has four, so it cannot share the
    // loop.
    for (const char* cursor : {"normal", "trans", "color",   "pen0",    "pen1",    "pen2",    "pen3",   "pen4",
                               "pen5",   "pen6",  "pen7",    "pen8",    "pen9",    "pen10",   "pen11",  "pen12",
                               "fill",   "girl",  "effect0", "effect1", "effect2", "effect4", "effect5"})
        expect_pair(std::string("RES/cursor/") + cursor + ".jpg", std::string("RES/cursor/") + cursor + "a.bmp", 2);
    expect_pair("RES/cursor/scale.jpg", "RES/cursor/scalea.bmp", 4);
    const manifest_entry* info = find_entry(entries, "RES/desktop/info/back.jpg");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->frames, 1);
    // The popups' pieces join: head, body and tail of a level share its width.
    for (const char* level : {"p0_", "p1_"}) {
        const manifest_entry* head = find_entry(entries, std::string("RES/desktop/menu/") + level + "head.jpg");
        const manifest_entry* body = find_entry(entries, std::string("RES/desktop/menu/") + level + "body.jpg");
        const manifest_entry* tail = find_entry(entries, std::string("RES/desktop/menu/") + level + "tail.jpg");
        // Stops before the widths are read through a null pointer when a piece is missing.
        ASSERT_TRUE(head && body && tail);
        EXPECT_EQ(head->width, body->width);
        EXPECT_EQ(tail->width, body->width);
    }
    // Besides being listed, the help page must parse as HTML and carry the charset line in exactly
    // this spelling. Without a declared charset a viewer may guess another encoding and garble the
    // Chinese text.
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        const std::string help = std::string("LAN/") + language + "/RES/help/help.html";
        ASSERT_NE(find_entry(entries, help), nullptr);
        std::string output;
        EXPECT_EQ(run_command("xmllint --html --noout " + quoted(stock_dir() + "/" + help), &output), 0) << output;
        EXPECT_NE(read_file(stock_dir() + "/" + help).find("<meta charset=\"utf-8\">"), std::string::npos);
    }
}

// Everything the adjustment tab's groups and panels read: the tab's and groups' buttons, the
// panels' backgrounds, OK, Cancel, the rollers and the preview frame, the gradient map's
// buttons, roller and colour textures, and their texts in both languages.
TEST(StockTree, HoldsWhatTheAdjustmentTabReads) {
    const std::vector<manifest_entry> entries = read_manifest();
    // The width is that of the whole strip, not of one frame: the buttons given as 264 x 44 with 6
    // frames are cut into squares of 44.
    auto expect_picture = [&](const std::string& path, const std::string& kind, int w, int h, int frames) {
        SCOPED_TRACE(path);
        const manifest_entry* e = find_entry(entries, path);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, kind);
        EXPECT_EQ(e->width, w);
        EXPECT_EQ(e->height, h);
        EXPECT_EQ(e->frames, frames);
    };
    // Sizes and frames are not compared here, because the first test does so for each mask that
    // names a picture.
    auto expect_mask = [&](const std::string& mask, const std::string& picture) {
        SCOPED_TRACE(mask);
        const manifest_entry* m = find_entry(entries, mask);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind, "bmp8");
        EXPECT_EQ(m->picture, picture);
    };
    for (int i = 0; i < 4; ++i) {
        const std::string but = "RES/dark/but" + std::to_string(i);
        expect_picture(but + ".jpg", "jpeg", 264, 44, 6);
        expect_mask(but + "a.bmp", but + ".jpg");
    }
    // The number beside each folder is its count of buttons, numbered from 0. Each strip is 204 x
    // 34 with 6 frames, so one button is 34 square.
    const std::pair<const char*, int> groups[] = {{"adjust", 8}, {"filt", 4}, {"style", 5}};
    for (const auto& [group, count] : groups)
        for (int i = 0; i < count; ++i)
            expect_picture(std::string("RES/dark/") + group + "/but" + std::to_string(i) + ".jpg", "jpeg", 204, 34, 6);
    // Builds fifteen background names: the shade page, five for adjust, four for filt and five for
    // style. The adjust group has eight buttons but five backgrounds, so the two counts must not
    // be merged.
    std::vector<std::string> canvases = {"shade"};
    for (int i = 0; i < 5; ++i) canvases.push_back("adjust" + std::to_string(i));
    for (int i = 0; i < 4; ++i) canvases.push_back("filt" + std::to_string(i));
    for (int i = 0; i < 5; ++i) canvases.push_back("style" + std::to_string(i));
    for (const std::string& c : canvases) expect_picture("RES/enum/canvas/" + c + ".jpg", "jpeg", 500, 90, 1);
    for (const char* b : {"bok", "bcancel"}) {
        expect_picture(std::string("RES/same/") + b + ".jpg", "jpeg", 132, 26, 3);
        expect_mask(std::string("RES/same/") + b + "a.bmp", std::string("RES/same/") + b + ".jpg");
    }
    expect_mask("RES/same/rolla.bmp", "RES/same/roll.jpg");
    expect_mask("RES/same/previewa.bmp", "RES/same/preview.jpg");
    for (const char* b : {"gra_up", "gra_dw"}) {
        expect_picture(std::string("RES/dark/style/") + b + ".jpg", "jpeg", 60, 20, 3);
        expect_mask(std::string("RES/dark/style/") + b + "a.bmp", std::string("RES/dark/style/") + b + ".jpg");
    }
    expect_picture("RES/dark/style/gra_roll.jpg", "jpeg", 12, 18, 1);
    expect_mask("RES/dark/style/gra_rolla.bmp", "RES/dark/style/gra_roll.jpg");
    // The colour textures are numbered from 0 without a gap and are 256 pixels wide.
    int textures = 0;
    while (find_entry(entries, "GLIB/tex/grad/tex" + std::to_string(textures) + ".bmp")) ++textures;
    // The scan stops at the first number that is not listed. With tex1 missing the count is 1 and
    // this fails, even if tex2 and later ones are there.
    EXPECT_GE(textures, 2);
    for (int i = 0; i < textures; ++i) {
        // The scan has just found these names, so the pointer needs no null check. A width of 256
        // gives one column for each value of a byte.
        const manifest_entry* e = find_entry(entries, "GLIB/tex/grad/tex" + std::to_string(i) + ".bmp");
        EXPECT_EQ(e->kind, "bmp24");
        EXPECT_EQ(e->width, 256);
    }

    // The drawing textures the noise panel's (and the pens') chooser lists: numbered from 0
    // without a gap, and each tiles without a seam: across the wrap from the last column to the
    // first (and the last row to the first) a texture changes no more than between neighbouring
    // columns (rows) inside it.
    int drawing = 0;
    while (find_entry(entries, "GLIB/tex/draw/tex" + std::to_string(drawing) + ".jpg")) ++drawing;
    // The minimum also keeps the loop below from passing with nothing to check when the first
    // texture is not listed.
    EXPECT_GE(drawing, 8);
    EXPECT_TRUE(std::filesystem::exists(stock_dir() + "/GLIB/tex/draw/tex0.jpg"));
    // The file after the last listed one must not exist on disk either, so a scan of the folder
    // ends at the same count as the scan of the manifest.
    EXPECT_FALSE(std::filesystem::exists(stock_dir() + "/GLIB/tex/draw/tex" + std::to_string(drawing) + ".jpg"));
    for (int i = 0; i < drawing; ++i) {
        const std::string path = "GLIB/tex/draw/tex" + std::to_string(i) + ".jpg";
        SCOPED_TRACE(path);
        const manifest_entry* e = find_entry(entries, path);
        EXPECT_EQ(e->kind, "jpeg");
        dib* t = dib_load_file((stock_dir() + "/" + path).c_str());
        ASSERT_NE(t, nullptr);
        const int w = dib_width(t), h = dib_height(t);
        // Adds the absolute differences of the three colour channels. (10, 20, 30) against (12,
        // 20, 25) gives 2 + 0 + 5 = 7. The bytes are promoted to int before subtracting, so a
        // negative difference is not wrapped.
        auto step = [&](int x0, int y0, int x1, int y1) {
            const BYTE* a = dib_pixel_ptr(t, x0, y0);
            const BYTE* b = dib_pixel_ptr(t, x1, y1);
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        // The wrap sums measure the seam when two tiles meet, and the inside sums measure one pair
        // of neighbours in the middle as the yardstick. The inside sums also show that the texture
        // is not flat, by exceeding an average of 2 per sample.
        double wrap_x = 0, inside_x = 0, wrap_y = 0, inside_y = 0;
        for (int k = 0; k < h; ++k) {
            // At a width of 256 this compares column 255 with column 0, and the line below
            // compares column 127 with column 128. Both add up one step per row, so the totals can
            // be compared directly.
            wrap_x += step(w - 1, k, 0, k);
            inside_x += step(w / 2 - 1, k, w / 2, k);
        }
        for (int k = 0; k < w; ++k) {
            wrap_y += step(k, h - 1, k, 0);
            inside_y += step(k, h / 2 - 1, k, h / 2);
        }
        // The factor allows for natural variation, and the 4 per row keeps a very smooth texture
        // from failing over tiny steps. With 64 rows and an inside sum of 640, an average of 10
        // per row, the seam may reach 960 + 256 = 1216, or 19 per row.
        EXPECT_LE(wrap_x, inside_x * 1.5 + 4 * h);
        EXPECT_LE(wrap_y, inside_y * 1.5 + 4 * w);
        // Not a flat colour: a texture a painter can see.
        EXPECT_GT(inside_x + inside_y, 2.0 * (w + h));
        dib_free(t);
    }

    // Gathers the fixed keys first; the loops below add the numbered ones. Just their presence is
    // checked here, because the language file test has already found the values not empty and the
    // conversions equal.
    std::vector<std::string> texts = {"hotspot/enum_val0",
                                      "hotspot/enum_but_ok",
                                      "hotspot/enum_but_cancel",
                                      "hotspot/enum_delta",
                                      "hotspot/enum_tex_up",
                                      "hotspot/enum_tex_down",
                                      "hotspot/paint_dark_style_start",
                                      "hotspot/paint_dark_style_end",
                                      "INFO/wait",
                                      "enum/dark_adjust_range",
                                      "enum/dark_filter_range",
                                      "enum/dark_filter_angle",
                                      "enum/dark_shade_angle",
                                      "enum/dark_shade_distance",
                                      "enum/dark_style_effect",
                                      "enum/dark_style_noise0",
                                      "enum/dark_style_noise1"};
    // Adds nine keys, from "enum/dark_adjust_hsl0" to "enum/dark_adjust_glass2". The pair of "bc"
    // keys follows separately because it has two numbers and not three.
    for (int i = 0; i < 3; ++i)
        for (const char* label : {"hsl", "rgb", "glass"})
            texts.push_back("enum/dark_adjust_" + std::string(label) + std::to_string(i));
    for (int i = 0; i < 2; ++i) texts.push_back("enum/dark_adjust_bc" + std::to_string(i));
    for (int i = 0; i < 4; ++i) texts.push_back("board/DARK_BUT" + std::to_string(i));
    for (int i = 0; i < 8; ++i) texts.push_back("board/DARK_ADJUST_BUT" + std::to_string(i));
    for (int i = 0; i < 4; ++i) texts.push_back("board/DARK_FILT_BUT" + std::to_string(i));
    for (int i = 0; i < 5; ++i) texts.push_back("board/DARK_STYLE_BUT" + std::to_string(i));
    for (const char* language : {"enu", "chs"}) {
        std::string root;
        const auto keys = language_keys(stock_dir() + "/LAN/" + language + "/config.xml", &root);
        for (const std::string& id : texts) EXPECT_TRUE(keys.count(id)) << language << ": " << id;
    }
}

// Everything the draw, fill, effect and text pages read: their item buttons, backgrounds, the
// shared sliders and buttons, the text page's own controls, the draw pages' pen list, and their
// texts (board names, status lines, labels and hints) in both languages.
TEST(StockTree, HoldsWhatThePaintToolPagesRead) {
    const std::vector<manifest_entry> entries = read_manifest();
    // Like the helper of the adjustment test but without the kind, which the first test has
    // already matched against the file's header.
    auto expect_picture = [&](const std::string& path, int width, int height, int frames) {
        SCOPED_TRACE(path);
        const manifest_entry* e = find_entry(entries, path);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->width, width);
        EXPECT_EQ(e->height, height);
        EXPECT_EQ(e->frames, frames);
    };
    auto expect_mask = [&](const std::string& mask, const std::string& picture) {
        const manifest_entry* m = find_entry(entries, mask);
        ASSERT_NE(m, nullptr) << mask;
        EXPECT_EQ(m->kind, "bmp8");
        EXPECT_EQ(m->picture, picture);
    };
    // The three groups differ in their number of buttons, 10, 8 and 6, and share one strip format:
    // 204 / 6 gives buttons 34 wide. The same numbers return below for the board's texts, so a new
    // button needs both changes.
    for (int i = 0; i < 10; ++i) expect_picture("RES/paint/draw/but" + std::to_string(i) + ".jpg", 204, 34, 6);
    for (int i = 0; i < 8; ++i) expect_picture("RES/paint/fill/but" + std::to_string(i) + ".jpg", 204, 34, 6);
    for (int i = 0; i < 6; ++i) expect_picture("RES/paint/effect/but" + std::to_string(i) + ".jpg", 204, 34, 6);
    for (const char* name :
         {"draw", "effect0", "effect1", "effect2", "effect3", "effect4", "fill0", "fill1", "fill2", "fill3", "font"})
        expect_picture(std::string("RES/enum/canvas/") + name + ".jpg", 500, 90, 1);
    // The shared buttons have three frames of 44 x 26, each with its own mask.
    for (const char* name : {"bok", "bcancel", "bclear", "bend"}) {
        expect_picture(std::string("RES/same/") + name + ".jpg", 132, 26, 3);
        expect_mask(std::string("RES/same/") + name + "a.bmp", std::string("RES/same/") + name + ".jpg");
    }
    expect_picture("RES/same/roll.jpg", 12, 18, 1);
    expect_mask("RES/same/rolla.bmp", "RES/same/roll.jpg");
    expect_picture("RES/same/preview.jpg", 242, 198, 1);
    expect_picture("RES/paint/font/up.jpg", 60, 14, 3);
    expect_picture("RES/paint/font/down.jpg", 60, 14, 3);
    // The attribute buttons are two-frame toggles, 32 x 28 in a strip 64 wide.
    for (int i = 0; i < 10; ++i) expect_picture("RES/paint/font/att" + std::to_string(i) + ".jpg", 64, 28, 2);
    expect_picture("RES/paint/font/list.jpg", 206, 148, 1);
    expect_mask("RES/paint/font/lista.bmp", "RES/paint/font/list.jpg");
    for (const char* cursor : {"fill", "effect0", "effect1", "effect2", "effect4", "effect5"})
        ASSERT_NE(find_entry(entries, std::string("RES/cursor/") + cursor + ".jpg"), nullptr) << cursor;
    // The draw pages' pen list names pens with icons.
    ASSERT_NE(find_entry(entries, "GLIB/tex/pentype/draw.xml"), nullptr);
    // Loading the list shows that the program's reader accepts it. The raw text is then searched
    // for the <num> element, without looking at its value or at the pens themselves.
    app_xmlobj list;
    ASSERT_TRUE(list.load_file((stock_dir() + "/GLIB/tex/pentype/draw.xml").c_str()));
    const std::string pens = read_file(stock_dir() + "/GLIB/tex/pentype/draw.xml");
    EXPECT_NE(pens.find("<num>"), std::string::npos);

    std::string root;
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        const auto keys = language_keys(stock_dir() + "/LAN/" + language + "/config.xml", &root);
        std::vector<std::string> required = {
            "INFO/paint_draw_adjust0",   "INFO/paint_draw_adjust1",     "INFO/paint_draw_adjust2",
            "INFO/paint_draw_polygon",   "INFO/paint_draw_bezier",      "INFO/paint_font",
            "enum/paint_draw_size",      "enum/paint_effect_radius",    "enum/paint_effect_rate",
            "enum/paint_effect_light0",  "enum/paint_effect_light1",    "enum/paint_effect_light2",
            "enum/paint_fill_delta",     "enum/common_forecolor",       "enum/common_backcolor",
            "enum/common_alpha",         "hotspot/enum_val0",           "hotspot/enum_val1",
            "hotspot/enum_but_ok",       "hotspot/enum_but_cancel",     "hotspot/enum_delta",
            "hotspot/enum_pentype",      "hotspot/paint_pen_size",      "hotspot/paint_font_size",
            "hotspot/paint_font_listup", "hotspot/paint_font_listdown", "hotspot/paint_font_display",
            "hotspot/enum_tex_up",       "hotspot/enum_tex_down",       "hotspot/enum_tex_choice",
            "hotspot/enum_tex_reset"};
        // The numbered keys are added inside the language loop because the list is built afresh
        // for each language. Their counts match the buttons above: ten for draw, eight for fill
        // and six for effect, and ten attributes of the text page.
        for (int i = 0; i < 3; ++i) required.push_back("hotspot/paint_draw_but" + std::to_string(i));
        for (int i = 0; i < 10; ++i) required.push_back("hotspot/paint_font_attrib" + std::to_string(i));
        for (int i = 0; i < 10; ++i) required.push_back("board/PAINT_DRAW_BUT" + std::to_string(i));
        for (int i = 0; i < 8; ++i) required.push_back("board/PAINT_FILL_BUT" + std::to_string(i));
        for (int i = 0; i < 6; ++i) required.push_back("board/PAINT_EFFECT_BUT" + std::to_string(i));
        // A missing key is reported by name here, before the calls to at() below, which would
        // throw and end the test without saying which key was absent.
        for (const std::string& id : required) EXPECT_TRUE(keys.count(id)) << id;
        // The values the hints fill in: a whole number, a number already written as text.
        EXPECT_EQ(conversions(keys.at("hotspot/enum_val0")), std::vector<std::string>{"%d"});
        // The whole list is compared, so a second conversion or a width such as "%5s" would fail
        // as well.
        EXPECT_EQ(conversions(keys.at("hotspot/enum_val1")), std::vector<std::string>{"%s"});
        EXPECT_EQ(conversions(keys.at("hotspot/paint_font_size")), std::vector<std::string>{"%d"});
    }
}

// The settings file exists twice, in the stock tree and beside the programs, and both copies are
// checked. The line breaks in the patterns ask for whole lines: "XINI=Mox" would not match, nor
// would a file with Windows line ends. Whether the key stands below the section is not checked.
TEST(StockTree, ProductSettingsFileNamesTheProductKey) {
    for (const std::string& path : {stock_dir() + "/vn_conf.ini", build_dir() + "/bin/vn_conf.ini"}) {
        const std::string text = read_file(path);
        EXPECT_NE(text.find("[CONFIG]\n"), std::string::npos) << path;
        EXPECT_NE(text.find("\nINI=Mox\n"), std::string::npos) << path;
    }
    EXPECT_TRUE(file_exists(stock_dir() + "/cd.lst"));
}

// Loads a whole folder into memory, keyed by path relative to its root. The map sorts the paths,
// so two folders compare equal whatever order the directory listing has, and whatever the names of
// the two roots are.
std::map<std::string, std::string> files_under(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
        if (item.is_regular_file())
            files[std::filesystem::relative(item.path(), root).string()] = read_file(item.path().string());
    return files;
}

// The generator is run as "artgen <output folder> <palette> <recipe>"; the Artgen tests below
// build their commands in that order.
std::string artgen() { return build_dir() + "/bin/artgen"; }
std::string palette() { return source_dir() + "/resources/art/palette.txt"; }

// Renders four recipes twice into separate folders and compares the results, then compares them
// with the files in the built tree. The last step also notices a tree that was not rebuilt after a
// recipe or the palette changed.
TEST(Artgen, RendersTheSameBytesEveryTime) {
    for (const char* recipe : {"win_tool.art", "win_board.art", "dlg_msg.art", "draw_textures.art"}) {
        SCOPED_TRACE(recipe);
        temp_folder first, second;
        const std::string path = source_dir() + "/resources/art/" + recipe;
        std::string output;
        ASSERT_EQ(run_command(artgen() + " " + first.path() + " " + palette() + " " + path, &output), 0) << output;
        ASSERT_EQ(run_command(artgen() + " " + second.path() + " " + palette() + " " + path, &output), 0) << output;
        const auto a = files_under(first.path());
        const auto b = files_under(second.path());
        // Two runs that wrote nothing would be equal, so there must be at least one file.
        ASSERT_FALSE(a.empty());
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files, which
        // EXPECT_EQ on the maps would do.
        EXPECT_TRUE(a == b);
        for (const auto& [rel, bytes] : a) EXPECT_TRUE(bytes == read_file(stock_dir() + "/" + rel)) << rel;
    }
}

// Each recipe has one mistake and asks for a.jpg. The generator must exit with status 1, name the
// file and line, and leave a.jpg unwritten.
TEST(Artgen, RefusesBadRecipesWithTheirLineAndWritesNothing) {
    struct bad_case {
        const char* recipe;
        int line;
    };
    const bad_case cases[] = {
        {"drawing x 10 10\n    jpeg a.jpg\n", 1},
        {"picture p 10 10\n    sparkle 1 2\n    jpeg a.jpg\n", 2},
        {"picture p 10 10\n    shape rrect 1 2 x 4 5\n    jpeg a.jpg\n", 2},
        {"picture p 10 10\n    shape blob 1 2 3\n    jpeg a.jpg\n", 2},
        {"picture p 10 10 frames=31\n    jpeg a.jpg\n", 1},
        {"picture p 0 10\n    jpeg a.jpg\n", 1},
        {"picture p 100000 100000\n    jpeg a.jpg\n", 1},
        {"picture p 10 10\n    material velvet\n    jpeg a.jpg\n", 1},
        {"picture p 10 10 frames=2\n    states normal\n    jpeg a.jpg\n", 2},
        {"picture p 10 10\n    under nothing 0 0\n    jpeg a.jpg\n", 2},
        {"picture p 10 10\n    glyph comet 5 5 8\n    jpeg a.jpg\n", 2},
        {"picture p 10 10\n    text \"open 1 2 3\n    jpeg a.jpg\n", 2},
        {"    jpeg a.jpg\n", 1},
        {"backdrop b 10 10 top=#zzzzzz bottom=#000000\n    jpeg a.jpg\n", 1},
        {"texture t 100 64 kind=paper colors=#ffffff,#000000\n    jpeg a.jpg\n", 1},
        {"texture t 64 64 kind=velvet colors=#ffffff,#000000\n    jpeg a.jpg\n", 1},
        {"texture t 64 64 kind=paper colors=#ffffff\n    jpeg a.jpg\n", 1},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.recipe);
        temp_folder dir;
        const std::string recipe = dir.file("bad.art");
        write_file(recipe, c.recipe);
        std::string output;
        const int status = run_command(artgen() + " " + dir.file("out") + " " + palette() + " " + recipe, &output);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("bad.art:" + std::to_string(c.line) + ":"), std::string::npos) << output;
        EXPECT_FALSE(file_exists(dir.file("out/a.jpg")));
    }
    std::string output;
    // Files that do not exist and a call without arguments must fail too; here a status other than
    // 0 is enough. The output is not examined.
    EXPECT_NE(run_command(artgen() + " /tmp /nonexistent/palette.txt /nonexistent/recipe.art", &output), 0);
    EXPECT_NE(run_command(artgen(), &output), 0);
}

// A picture of the manifest (jpeg or bmp24) cut into the given frames, when asked of the given
// frame size, and when a mask is named, that 8-bit mask of the same size.
void expect_picture(const std::vector<manifest_entry>& entries, const std::string& path, int frames, int frame_w = 0,
                    int frame_h = 0, const std::string& mask = "") {
    // The checks end in this function alone when an assertion fails, so the calling test goes on
    // with its next picture.
    SCOPED_TRACE(path);
    const manifest_entry* p = find_entry(entries, path);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->kind == "jpeg" || p->kind == "bmp24") << p->kind;
    EXPECT_EQ(p->frames, frames);
    // Comes before the remainder below, which a frame count of 0 would make undefined.
    ASSERT_GT(frames, 0);
    EXPECT_EQ(p->width % frames, 0);
    // A frame size of 0 means the caller does not ask for one. The width is per frame and the
    // height is that of the strip: 204 x 34 with 6 frames passes as 34 and 34.
    if (frame_w) {
        EXPECT_EQ(p->width / frames, frame_w);
    }
    if (frame_h) {
        EXPECT_EQ(p->height, frame_h);
    }
    if (mask.empty()) return;
    const manifest_entry* m = find_entry(entries, mask);
    ASSERT_NE(m, nullptr) << mask;
    EXPECT_EQ(m->kind, "bmp8");
    // The mask's size is compared directly and not through its picture field, because several
    // pictures can share a mask while that field holds one name. The board's three tab buttons,
    // for instance, are all checked against buta.bmp.
    EXPECT_EQ(m->width, p->width);
    EXPECT_EQ(m->height, p->height);
}

// A language text ("section/key") that is there, not empty, and fills in the given number of
// values.
void expect_text(const std::map<std::string, std::string>& keys, const std::string& key, int values) {
    // Looks the key up with find and not at(), so a missing text is reported under its name and
    // the test can go on with the others.
    auto it = keys.find(key);
    ASSERT_NE(it, keys.end()) << key;
    EXPECT_FALSE(it->second.empty()) << key;
    int filled = 0;
    // "%%" prints a percent sign and takes no argument, so it is not counted: "%d%%" fills in one
    // value.
    for (const std::string& c : conversions(it->second)) filled += c == "%%" ? 0 : 1;
    EXPECT_EQ(filled, values) << key;
}

// Every picture the board, its tabs, the panel family's pages, the leaf widgets and the layer
// panel read, with the frames and sizes they cut it into, and every language text they show.
TEST(StockTree, HoldsWhatThePanelsRead) {
    const std::vector<manifest_entry> entries = read_manifest();
    // Passes the entries on and repeats the default arguments, so that the long list below can
    // leave out the sizes and the mask. A lambda does not take over the defaults of the function
    // it calls.
    auto expect = [&](const std::string& path, int frames, int frame_w = 0, int frame_h = 0,
                      const std::string& mask = "") { expect_picture(entries, path, frames, frame_w, frame_h, mask); };
    // The board: its three backgrounds, tab buttons with one mask, colour part, special buttons,
    // cover, and the list page's scroll buttons.
    for (int i = 0; i < 3; ++i) {
        // The three backgrounds must have one size because the panel has a single mask.bmp, which
        // the panel body test compares with back0.jpg.
        expect("RES/win/board/back" + std::to_string(i) + ".jpg", 1, 270, 263);
        expect("RES/win/board/but" + std::to_string(i) + ".jpg", 4, 0, 0, "RES/win/board/buta.bmp");
    }
    expect("RES/win/board/co_back.jpg", 1);
    // co_alpha.bmp holds two areas side by side, each as large as co_back.jpg, so it is twice as
    // wide and cannot go through the shared helper, which asks for equal sizes.
    const manifest_entry* areas = find_entry(entries, "RES/win/board/co_alpha.bmp");
    const manifest_entry* base = find_entry(entries, "RES/win/board/co_back.jpg");
    ASSERT_TRUE(areas && base);
    EXPECT_EQ(areas->frames, 2);
    EXPECT_EQ(areas->width, 2 * base->width);
    EXPECT_EQ(areas->height, base->height);
    expect("RES/win/board/co_swap.jpg", 3);
    expect("RES/win/board/co_roll.jpg", 1, 0, 0, "RES/win/board/co_rolla.bmp");
    expect("RES/win/board/spec0.jpg", 4, 0, 0, "RES/win/board/spec0a.bmp");
    expect("RES/win/board/spec1.jpg", 4, 0, 0, "RES/win/board/spec1a.bmp");
    expect("RES/win/board/cover.jpg", 1, 26, 22, "RES/win/board/covera.bmp");
    expect("RES/win/board/up.jpg", 4, 0, 0, "RES/win/board/upa.bmp");
    expect("RES/win/board/down.jpg", 4, 0, 0, "RES/win/board/downa.bmp");
    // The tabs' group buttons: 6 frames each with their masks.
    for (const auto& [folder, rows] : std::vector<std::pair<std::string, int>>{{"paint", 8}, {"dark", 4}, {"lib", 3}})
        for (int i = 0; i < rows; ++i)
            expect("RES/" + folder + "/but" + std::to_string(i) + ".jpg", 6, 0, 0,
                   "RES/" + folder + "/but" + std::to_string(i) + "a.bmp");
    // The group page's scroll buttons, the default item, the leaf background and the thumbnail
    // page's parts.
    expect("RES/win/fun/up.jpg", 3);
    // These scroll buttons have three frames and no mask named here, unlike the board's own, which
    // have four frames and a mask.
    expect("RES/win/fun/down.jpg", 3);
    expect("RES/enum/dbut.jpg", 6);
    expect("RES/enum/canvas/blank.jpg", 1, 500, 90);
    expect("RES/win/enum/page.jpg", 1);
    expect("RES/win/enum/up.jpg", 3, 0, 0, "RES/win/enum/upa.bmp");
    expect("RES/win/enum/down.jpg", 3, 0, 0, "RES/win/enum/downa.bmp");
    // The leaf widgets: slots, roller, texture chooser, preview frame.
    expect("RES/same/echo.jpg", 2);
    // The roller is one frame with its own mask; the layer panel has another roller in its own
    // folder, checked below.
    expect("RES/same/roll.jpg", 1, 0, 0, "RES/same/rolla.bmp");
    for (const char* name : {"tup", "tdown", "tchoice"})
        expect(std::string("RES/same/") + name + ".jpg", 3, 0, 0, std::string("RES/same/") + name + "a.bmp");
    expect("RES/same/preview.jpg", 1, 0, 0, "RES/same/previewa.bmp");
    // The layer panel: roller, canvas, nine 4-frame buttons, two cards with one mask, the eye.
    expect("RES/win/layer/roll.jpg", 1, 0, 0, "RES/win/layer/rolla.bmp");
    expect("RES/win/layer/canvas.jpg", 1);
    // Four frames of 24 x 24 make each strip 96 wide. The nine names correspond to the nine
    // "hotspot/layer_but" texts checked further down.
    for (const char* name : {"badd", "bdel", "bmerge", "bclone", "bimport", "bexport", "bup", "bdown", "bdevice"})
        expect(std::string("RES/win/layer/") + name + ".jpg", 4, 24, 24);
    // Both cards are checked against one mask, so the two pictures must have equal sizes.
    expect("RES/win/layer/echo0.jpg", 1, 0, 0, "RES/win/layer/echoa.bmp");
    expect("RES/win/layer/echo1.jpg", 1, 0, 0, "RES/win/layer/echoa.bmp");
    expect("RES/win/layer/eye.jpg", 2, 0, 0, "RES/win/layer/eyea.bmp");
    // The texts, in both languages, each with the values its caller fills in.
    struct text_use {
        const char* key;
        int values;
    };
    // The number is how many values the text takes, not their type: "hotspot/board_clr_fore" needs
    // three conversions. It has to match the arguments the program passes, so a changed text and
    // its count must be changed together.
    const text_use texts[] = {
        {"win/color_alpha", 1},
        {"win/layer_info", 1},
        {"hotspot/list_up", 0},
        {"hotspot/list_down", 0},
        {"hotspot/fun_up", 0},
        {"hotspot/fun_down", 0},
        {"hotspot/enum_delta", 1},
        {"hotspot/board_clr_fore", 3},
        {"hotspot/board_clr_back", 3},
        {"hotspot/board_clr_swap", 0},
        {"hotspot/board_spec_but0", 0},
        {"hotspot/board_spec_but1", 0},
        {"hotspot/enum_page_up", 2},
        {"hotspot/enum_page_down", 2},
        {"hotspot/enum_tex_up", 2},
        {"hotspot/enum_tex_down", 2},
        {"hotspot/enum_tex_choice", 0},
        {"hotspot/enum_tex_reset", 0},
        {"hotspot/paint_pen_size", 1},
        {"hotspot/layer_hide", 0},
        {"hotspot/layer_show", 0},
        {"enum/common_forecolor", 0},
        {"enum/common_backcolor", 0},
        {"enum/common_alpha", 0},
        {"board/BUT0", 0},
        {"board/BUT1", 0},
        {"board/BUT2", 0},
    };
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        std::string root;
        const auto keys = language_keys(stock_dir() + "/LAN/" + language + "/config.xml", &root);
        // Binds the current language's keys, so one table and the loops below serve both
        // languages.
        auto has = [&](const std::string& key, int values) { expect_text(keys, key, values); };
        for (const text_use& t : texts) has(t.key, t.values);
        // The numbered texts are labels without values. Their counts follow the pictures above:
        // nine layer buttons, and eight, four and three group buttons for the three tabs.
        for (int i = 0; i < 9; ++i) has("hotspot/layer_but" + std::to_string(i), 0);
        for (int i = 0; i < 8; ++i) has("board/PAINT_BUT" + std::to_string(i), 0);
        for (int i = 0; i < 4; ++i) has("board/DARK_BUT" + std::to_string(i), 0);
        for (int i = 0; i < 3; ++i) has("board/LIB_BUT" + std::to_string(i), 0);
    }
}

// Every picture and text the pen pages read: the group's item buttons, the pages' backgrounds,
// the eraser's toggles, the clone page's clear button and source marker, each category's list of
// pens, and the pages' hint, status, label and button texts.
TEST(StockTree, HoldsWhatThePenPagesRead) {
    const std::vector<manifest_entry> entries = read_manifest();
    // Thirteen buttons of 34 x 34 in six frames, and the loop over "board/PAINT_PEN_BUT" below
    // must have the same count.
    for (int i = 0; i < 13; ++i) expect_picture(entries, "RES/paint/pen/but" + std::to_string(i) + ".jpg", 6, 34, 34);
    for (const char* page : {"penw", "penr", "penc"})
        expect_picture(entries, std::string("RES/enum/canvas/") + page + ".jpg", 1, 500, 90);
    // Two-frame toggles; no frame size is given, so for them just an even split into two is
    // checked.
    expect_picture(entries, "RES/paint/pen/kind.jpg", 2);
    expect_picture(entries, "RES/paint/pen/para.jpg", 2);
    expect_picture(entries, "RES/paint/pen/src.jpg", 1, 0, 0, "RES/paint/pen/srca.bmp");
    expect_picture(entries, "RES/same/bclear.jpg", 3, 0, 0, "RES/same/bcleara.bmp");
    // Each brush category's list of pens (its pens and their icons are the pen-type tests').
    for (const char* category : {"pencil", "pen", "gun", "water", "brush", "crayon", "mark", "mao", "cust", "soft"})
        EXPECT_NE(find_entry(entries, std::string("GLIB/tex/pentype/") + category + ".xml"), nullptr) << category;
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        std::string root;
        const auto keys = language_keys(stock_dir() + "/LAN/" + language + "/config.xml", &root);
        for (int i = 0; i < 13; ++i) expect_text(keys, "board/PAINT_PEN_BUT" + std::to_string(i), 0);
        expect_text(keys, "hotspot/enum_pentype", 0);
        expect_text(keys, "hotspot/paint_pen_size", 1);
        // The size hint above takes one value, while these hints and the labels after them take
        // none, so a stray conversion in a translation would be caught.
        for (const char* key :
             {"paint_pen_rub0", "paint_pen_rub1", "paint_pen_rubpara0", "paint_pen_rubpara1", "paint_pen_clone"})
            expect_text(keys, std::string("hotspot/") + key, 0);
        for (const char* key : {"INFO/paint_pen_normal", "INFO/paint_pen_color", "enum/paint_pen_size",
                                "enum/paint_pen_rub", "enum/paint_pen_clone"})
            expect_text(keys, key, 0);
    }
}


// Every picture and text the selection pages, the transform pages and the crop page read.
TEST(StockTree, HoldsWhatTheSelectionAndTransformPagesRead) {
    const std::vector<manifest_entry> entries = read_manifest();
    // Short names for the two folders, whose files are numbered in the same way from 0.
    const std::string rgn = "RES/paint/rgn/", op = "RES/paint/op/";
    // The two groups' item buttons, the pages' backgrounds, the combine-mode buttons, the Bezier
    // page's buttons with their masks, and the transform handles with their one alpha strip.
    for (int i = 0; i < 9; ++i) expect_picture(entries, rgn + "but" + std::to_string(i) + ".jpg", 6, 34, 34);
    for (int i = 0; i < 5; ++i) expect_picture(entries, op + "but" + std::to_string(i) + ".jpg", 6, 34, 34);
    for (int i = 0; i < 3; ++i) expect_picture(entries, "RES/enum/canvas/rgn" + std::to_string(i) + ".jpg", 1, 500, 90);
    // Combine-mode buttons with two frames of 36 x 36, so the strip is 72 wide. The four numbers
    // return in the "enum/paint_rgn_kind" texts.
    for (int k = 0; k < 4; ++k) expect_picture(entries, rgn + "kind" + std::to_string(k) + ".jpg", 2, 36, 36);
    for (const char* name : {"bclear", "bok", "bclose"})
        expect_picture(entries, std::string("RES/same/") + name + ".jpg", 3, 44, 26,
                       std::string("RES/same/") + name + "a.bmp");
    for (int i = 0; i < 9; ++i)
        expect_picture(entries, op + "op" + std::to_string(i) + ".jpg", 3, 26, 26, op + "opa.bmp");
    // The texts in both languages; none takes a value (the numbers are part of the keys).
    std::vector<std::string> texts = {"enum/paint_rgn_delta",  "INFO/paint_rgn_adjust1", "INFO/paint_rgn_adjust2",
                                      "INFO/paint_rgn_normal", "INFO/paint_rgn_bezier",  "INFO/paint_op_canvas",
                                      "msg/changesize"};
    // The counts repeat those of the pictures above: nine selection and five transform buttons,
    // four combine modes, three Bezier buttons and nine handles.
    for (int i = 0; i < 9; ++i) texts.push_back("board/PAINT_RGN_BUT" + std::to_string(i));
    for (int i = 0; i < 5; ++i) texts.push_back("board/PAINT_OP_BUT" + std::to_string(i));
    for (int k = 0; k < 4; ++k) texts.push_back("enum/paint_rgn_kind" + std::to_string(k));
    for (int k = 0; k < 3; ++k) texts.push_back("hotspot/paint_rgn_bezier" + std::to_string(k));
    for (int k = 0; k < 9; ++k) texts.push_back("hotspot/paint_op_but" + std::to_string(k));
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        std::string root;
        const auto keys = language_keys(stock_dir() + "/LAN/" + language + "/config.xml", &root);
        for (const std::string& key : texts) expect_text(keys, key, 0);
    }
}

// The popup buttons, the ad panel and the shipped ad list: the opening and closing strips with
// their masks (a missing one fails the start-up), the panel's skin and exit button of three
// frames, the stock pictures, the list itself (every entry valid, its pictures and pages in the
// stock ad folders) and the small screen's notice in both languages.
TEST(StockTree, HoldsWhatThePopupButtonsAndTheAdPanelRead) {
    const std::vector<manifest_entry> entries = read_manifest();
    // This local helper hides the function of the same name above. It takes no frame size, and it
    // asks that the mask names the picture, where the function compares their sizes.
    auto expect_picture = [&](const std::string& picture, const std::string& mask, int frames) {
        SCOPED_TRACE(picture);
        const manifest_entry* p = find_entry(entries, picture);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->frames, frames);
        EXPECT_EQ(p->width % frames, 0);
        if (mask.empty()) return;
        const manifest_entry* m = find_entry(entries, mask);
        ASSERT_NE(m, nullptr) << mask;
        EXPECT_EQ(m->kind, "bmp8");
        EXPECT_EQ(m->picture, picture);
    };
    expect_picture("RES/desktop/popup/in.jpg", "RES/desktop/popup/ina.bmp", 14);
    expect_picture("RES/desktop/popup/out.jpg", "RES/desktop/popup/outa.bmp", 6);
    expect_picture("RES/win/ad/back.jpg", "RES/win/ad/mask.bmp", 1);
    expect_picture("RES/win/ad/exit.jpg", "", 3);
    // The stock picture must exist both in the common folder and in the Chinese one, at the same
    // 120 x 30.
    for (const char* common : {"RES/ad/common.jpg", "LAN/chs/RES/ad/common.jpg"}) {
        const manifest_entry* e = find_entry(entries, common);
        ASSERT_NE(e, nullptr) << common;
        EXPECT_EQ(e->width, 120);
        EXPECT_EQ(e->height, 30);
    }

    std::string root;
    const auto list = language_keys(stock_dir() + "/LAN/chs/ad.xml", &root);
    EXPECT_EQ(root, "mox");
    // Must hold before the count is read, because at() would throw for a missing key.
    ASSERT_TRUE(list.count("info/num"));
    // The entries are the sections ad0, ad1 and so on up to this count less one. Sections beyond
    // the count are not looked at, so a new entry needs the number raised as well.
    const int count = std::stoi(list.at("info/num"));
    EXPECT_GT(count, 0);
    // Gives an empty string for a key that the entry does not have, so optional keys such as
    // "frame" and "url" can be tested with empty().
    auto value = [&](int i, const char* key) {
        auto it = list.find("ad" + std::to_string(i) + "/" + key);
        return it == list.end() ? std::string() : it->second;
    };
    // A picture may lie in the common folder or in the Chinese one; either is accepted.
    auto stock_ad_file = [&](const std::string& name) {
        return find_entry(entries, "RES/ad/" + name) != nullptr ||
               find_entry(entries, "LAN/chs/RES/ad/" + name) != nullptr;
    };
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("ad" + std::to_string(i));
        const std::string kind = value(i, "kind");
        // An entry of another kind, or without one, ends the test, since the checks below choose
        // by this value.
        ASSERT_TRUE(kind == "text" || kind == "texthor" || kind == "img") << kind;
        if (kind == "img") {
            EXPECT_TRUE(stock_ad_file(value(i, "img"))) << value(i, "img");
            const manifest_entry* e = find_entry(entries, "RES/ad/" + value(i, "img"));
            // The frame count is compared when the entry gives one and the picture is in the
            // common folder. For a picture that lies just in the Chinese folder the pointer is
            // null and the comparison is skipped.
            if (e && !value(i, "frame").empty()) {
                EXPECT_EQ(e->frames, std::stoi(value(i, "frame")));
            }
        } else {
            EXPECT_FALSE(value(i, "info").empty());
        }
        const std::string url = value(i, "url");
        // A web address is accepted as it stands and is not fetched. Anything else is taken as a
        // page shipped in the Chinese ad folder and must be in the manifest; an entry without an
        // address passes.
        if (!url.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
            EXPECT_NE(find_entry(entries, "LAN/chs/RES/ad/" + url), nullptr) << url;
        }
    }
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        const auto keys = language_keys(stock_dir() + "/LAN/" + language + "/config.xml", &root);
        // The notice fills in two values, so both translations must contain two conversions
        // besides any literal "%%".
        expect_text(keys, "ad/screen", 2);
        expect_text(keys, "hotspot/win_button_hide", 0);
    }
}

} // namespace

// Keyboard layouts in the real window (GTK backend under Xvfb, layouts switched by setxkbmap,
// keys sent by xdotool): AltGr only types its characters on German and French layouts (no menu,
// no box, no colour picker), and a layout without Latin letters keeps the letter shortcuts and
// its own text. What was typed is read back from the saved document by moxtool: the layer's name,
// and the text tool's text as it is drawn.
#include "tests/shell/input_window_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace input_window;

// The layer's name as the saved document gives it, wanted after a rename typed in its box.
struct name_case {
    const char* layout;
    const char* keys; // typed into the box once the old name is selected
    const char* name;
    const char* select_all; // Ctrl with the keys at the US A's and S's places
    const char* save;
};

// The text tool's text typed on a layout.
struct text_case {
    const char* layout;
    const char* keys;
};

TEST(layout_window, altgr_types_and_every_layout_keeps_its_shortcuts) {
    temp_folder t;
    const std::string document = white_document(t);
    const std::string tool = bin("moxtool");
    std::string script = start(t, document, false, true);
    // saved waits until the document is saved again (each save links a new file in).
    script += "D='" + document +
              "'\nlast=$(stat -c %i \"$D\")\n"
              "saved() { for i in $(seq 300); do n=$(stat -c %i \"$D\"); [ \"$n\" != \"$last\" ] && last=$n && return 0; "
              "sleep 0.1; done; echo 'not saved'; return 1; }\n"
              "xdotool mousemove 640 620\nxdotool windowfocus --sync $win\n";
    std::vector<std::string> wanted;
    // On the pen page under de: AltGr with E and L opens no menu (the Edit menu would cover the
    // pixel), with Q and M no box, and alone it starts no colour pick.
    script +=
        "setxkbmap de\nmenu_pixel=$(import -window root -crop 1x1+390+100 png:- | convert - -alpha off -format "
        "'%[hex:p{0,0}]' info:)\n: > \"$L\"\n"
        "xdotool key ISO_Level3_Shift+e ISO_Level3_Shift+l\nlogged 'key 76' 1\nsettle\n"
        "[ \"$(import -window root -crop 1x1+390+100 png:- | convert - -alpha off -format '%[hex:p{0,0}]' info:)\" = "
        "\"$menu_pixel\" ] && echo 'de: no menu'\nxdotool key Escape\n"
        "xdotool key ISO_Level3_Shift+q ISO_Level3_Shift+m ISO_Level3_Shift\nlogged 'key 77' 1\nlogged 'key 18' 5\n"
        "grep -q '^modal' \"$L\" || echo 'de: no box'\ngrep -q '^tool-mode 4' \"$L\" || echo 'de: no picker'\n";
    for (const char* line : {"de: no menu", "de: no box", "de: no picker"}) wanted.push_back(line);
    // Under ru, Ctrl with the key at the US Z's place undoes a stroke.
    script += "setxkbmap ru\n" + drag(500, 300, 620, 360) +
              "dark 560 330 && echo 'ru: stroke'\n"
              "xdotool key ctrl+Cyrillic_ya\nwhite 560 330 && echo 'ru: undone'\n";
    for (const char* line : {"ru: stroke", "ru: undone"}) wanted.push_back(line);
    // The layer's name typed into its box (opened by a click on the name in the layer panel),
    // saved with Ctrl+S.
    const std::vector<name_case> names = {
        {"ru", "Cyrillic_ya Cyrillic_ze", "яз", "ctrl+Cyrillic_ef", "ctrl+Cyrillic_yeru"},
        {"de", "ISO_Level3_Shift+q ISO_Level3_Shift+e ISO_Level3_Shift+8", "@€[", "ctrl+a", "ctrl+s"},
        {"fr", "ISO_Level3_Shift+parenleft ISO_Level3_Shift+e ISO_Level3_Shift+agrave", "[€@", "ctrl+a", "ctrl+s"},
    };
    for (const name_case& c : names) {
        const std::string n = std::string(c.layout) + " name";
        script += std::string("setxkbmap ") + c.layout +
                  "\n: > \"$L\"\nxdotool mousemove 1238 262 click 1\n"
                  "logged 'modal 1' 1\nxdotool key " +
                  c.select_all + " " + c.keys +
                  " Return\nlogged 'modal 0' 1\n"
                  "xdotool mousemove 640 620 key " +
                  c.save + "\nsaved && '" + tool + "' mox info \"$D\" | grep -qF 'name \"" + c.name + "\"' && echo '" +
                  n + "'\n";
        wanted.push_back(n);
    }
    // The text tool (the board turned by its arrow, then the text group), each text placed by a
    // click at the same point, typed, committed with Return, saved, drawn by moxtool and taken
    // away again: on us "@[" with plain keys, then "@€[" with AltGr on de and on fr (other keys,
    // the same drawing, one glyph wider than us).
    const std::vector<text_case> texts = {
        {"us", "key at bracketleft"},
        {"de", "key ISO_Level3_Shift+q ISO_Level3_Shift+e ISO_Level3_Shift+8"},
        {"fr", "key ISO_Level3_Shift+agrave ISO_Level3_Shift+e ISO_Level3_Shift+parenleft"},
    };
    script += "setxkbmap us\nxdotool mousemove 84 615 click 1\nsettle\nxdotool mousemove 110 680 click 1\n";
    for (const text_case& c : texts) {
        const std::string drawn = t.file(std::string("text_") + c.layout + ".png");
        script += std::string("setxkbmap ") + c.layout +
                  "\nxdotool mousemove 480 280 click 1 mousemove 640 620\nxdotool " + c.keys +
                  "\nxdotool key Return ctrl+s\nsaved && '" + tool + "' mox render \"$D\" '" + drawn +
                  "' && convert '" + drawn + "' -alpha off -trim +repage '" + drawn + "'\nxdotool key ctrl+z\n";
    }
    const std::string us = t.file("text_us.png"), de = t.file("text_de.png"), fr = t.file("text_fr.png");
    script += "[ \"$(compare -metric AE '" + de + "' '" + fr +
              "' null: 2>&1)\" = 0 ] && echo 'de and fr text alike'\n"
              "[ $(identify -format %w '" +
              de + "') -gt $(identify -format %w '" + us + "') ] && echo 'de text wider'\n";
    for (const char* line : {"de and fr text alike", "de text wider"}) wanted.push_back(line);
    script += "setxkbmap us\n" + finish(false);
    wanted.push_back("exit=0");
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    for (const std::string& line : wanted) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    for (const char* vain : {"not logged", "not dark", "not white", "not saved"})
        EXPECT_EQ(out.find(vain), std::string::npos) << out;
}

} // namespace

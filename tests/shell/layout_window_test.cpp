// Keyboard layouts in the real window (GTK backend under Xvfb, layouts switched by setxkbmap,
// keys sent by xdotool, or by their hardware codes where a dead key or the layout's own key
// matters): AltGr only types its characters on German and French layouts (no menu, no box, no
// colour picker), a layout without Latin letters keeps the letter shortcuts and its own text, a
// dead key left pending swallows no shortcut, and the keys a layout gives [ and ] (the German
// and French ones, and the two right of 0 on Italian and Portuguese) step the pen size and the
// layer. What was typed is read back from the saved document by moxtool: the layer's name, and
// the text tool's text as it is drawn.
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

// The pen size and the layer step by a layout's keys for [ and ] (hardware codes), the pointer
// away from every panel: ] three times moves the pencil's size slider, [ three times moves it
// back; with Alt held (the colour picker of the pen page) ] makes the layer above current, from
// the middle one of three to the top and then round to the bottom, and [ the layer below, round
// to the top and back to the middle. The slider and the layer panel are compared as they show,
// each step awaited (at most 10 s) until the screen shows the change or the picture wanted.
std::string bracket_steps(const temp_folder& t, const char* layout, int left, int right,
                          std::vector<std::string>* wanted) {
    const std::string l = layout;
    auto shot = [&](const char* what, int i) { return "'" + t.file(l + "_" + what + std::to_string(i) + ".png") + "'"; };
    const std::string press_left = "$raw " + std::to_string(left), press_right = "$raw " + std::to_string(right);
    std::string s = "slider() { import -window root -crop 140x30+560+748 \"$1\"; }\n"
                    "layers() { import -window root -crop 120x90+1150+185 \"$1\"; }\n"
                    "same() { [ \"$(compare -metric AE \"$1\" \"$2\" null: 2>&1)\" = 0 ]; }\n"
                    "differs() { for i in $(seq 50); do $1 \"$2\"; same \"$2\" \"$3\" || return 0; sleep 0.2; done; "
                    "return 1; }\n"
                    "matches() { for i in $(seq 50); do $1 \"$2\"; same \"$2\" \"$3\" && return 0; sleep 0.2; done; "
                    "return 1; }\n";
    s += "slider " + shot("size", 0) + "\nlayers " + shot("layers", 0) + "\n";
    s += ": > \"$L\"\n" + press_right + " " + std::to_string(right) + " " + std::to_string(right) +
         "\nlogged 'key 221' 3\ndiffers slider " + shot("size", 1) + " " + shot("size", 0) + " && echo '" + l +
         ": ] steps the size'\n";
    s += press_left + " " + std::to_string(left) + " " + std::to_string(left) + "\nlogged 'key 219' 3\nmatches slider " +
         shot("size", 2) + " " + shot("size", 0) + " && echo '" + l + ": [ steps it back'\n";
    s += ": > \"$L\"\nxdotool keydown alt\nlogged 'tool-mode 4' 1\n";
    s += press_right + "\nlogged 'key 221' 1\ndiffers layers " + shot("layers", 1) + " " + shot("layers", 0) +
         " && echo '" + l + ": Alt+] steps up'\n";
    s += press_right + "\nlogged 'key 221' 2\ndiffers layers " + shot("layers", 2) + " " + shot("layers", 1) +
         " && ! same " + shot("layers", 2) + " " + shot("layers", 0) + " && echo '" + l + ": Alt+] goes round'\n";
    s += press_left + "\nlogged 'key 219' 1\nmatches layers " + shot("layers", 3) + " " + shot("layers", 1) +
         " && echo '" + l + ": Alt+[ goes round'\n";
    s += press_left + "\nlogged 'key 219' 2\nmatches layers " + shot("layers", 4) + " " + shot("layers", 0) +
         " && echo '" + l + ": Alt+[ steps down'\n";
    s += "xdotool keyup alt\nlogged 'tool-mode 0' 1\n";
    for (const char* line : {": ] steps the size", ": [ steps it back", ": Alt+] steps up", ": Alt+] goes round",
                             ": Alt+[ goes round", ": Alt+[ steps down"})
        wanted->push_back(l + line);
    return s;
}

// One start under de and then fr, on a document of three layers with the middle one current. A
// dead key tapped once (^, by its hardware code) leaves Ctrl, Alt and their chords alone: a
// stroke, ^, Ctrl+Z undoes it; Escape (which ends whatever was composed), ^, then Alt with a
// drag on the pen page picks a colour and paints nothing. The keys the keyboard model gives the brackets' codes (de ß and ´, fr ) and ^, the
// two ´ and ^ dead keys) step the size and the layer, and a dead key still composes in the
// layer's name box: ^ a, ^ Shift+A and ß give "âÂß" on de, ^ e and ) "ê)" on fr. Then under it
// and pt, whose own marks name no ] or no [, the two keys right of 0 (' and ì, ' and «) step them.
TEST(layout_window, a_dead_key_keeps_the_shortcuts_and_the_bracket_keys_are_everywhere) {
    temp_folder t;
    const std::string document = t.file("layers.mox");
    const std::string tool = bin("moxtool");
    write_file(t.file("make.txt"), "new 400 300\nlayer add\nlayer add\nlayer 1\nsave " + document + "\n");
    std::string made;
    ASSERT_EQ(run_command("'" + tool + "' doc run '" + t.file("make.txt") + "'", &made), 0) << made;
    std::string script = start(t, document, false, true);
    script += "raw='" + bin("shell_raw_keys") + "'\nD='" + document +
              "'\nlast=$(stat -c %i \"$D\")\n"
              "saved() { for i in $(seq 300); do n=$(stat -c %i \"$D\"); [ \"$n\" != \"$last\" ] && last=$n && return 0; "
              "sleep 0.1; done; echo 'not saved'; return 1; }\n"
              "xdotool mousemove 640 620\nxdotool windowfocus --sync $win\nsetxkbmap de\n";
    std::vector<std::string> wanted;
    // de: ^ is the key at the US grave's place (49).
    script +=
        drag(500, 300, 620, 360) +
        "dark 560 330 && echo 'de: stroke'\n"
        "$raw 49\nxdotool key ctrl+z\nwhite 560 330 && echo 'de: ^ then Ctrl+Z undoes'\n"
        ": > \"$L\"\nxdotool key Escape\n$raw 49\nxdotool keydown alt\nlogged 'tool-mode 4' 1 && echo 'de: ^ then Alt picks'\n" +
        drag(480, 460, 800, 500) +
        "xdotool keyup alt\nlogged 'tool-mode 0' 1\nsettle\n"
        "[ \"$(hex 560 472)$(hex 640 480)$(hex 720 487)\" = FFFFFFFFFFFFFFFFFF ] && echo 'de: nothing painted'\n";
    for (const char* line : {"de: stroke", "de: ^ then Ctrl+Z undoes", "de: ^ then Alt picks", "de: nothing painted"})
        wanted.push_back(line);
    // ß and ´ are the keys at the US minus's and equal's places (20, 21); on fr ) and ^ are at
    // the US minus's and bracket's (20, 34).
    script += bracket_steps(t, "de", 20, 21, &wanted);
    // The box opens on the current layer's name; the name typed replaces it and is saved.
    const struct {
        const char* layout;
        const char* codes;
        const char* name;
    } names[] = {{"de", "49 38 49 +50 38 -50 20", "âÂß"}, {"fr", "34 26 20", "ê)"}};
    for (const auto& n : names) {
        const std::string l = n.layout;
        if (l == "fr") script += "setxkbmap fr\n" + bracket_steps(t, "fr", 20, 34, &wanted);
        script += ": > \"$L\"\nxdotool mousemove 1238 230 click 1\nlogged 'modal 1' 1\nxdotool key ctrl+a\n$raw " +
                  std::string(n.codes) +
                  "\nxdotool key Return\nlogged 'modal 0' 1\nxdotool mousemove 640 620 key ctrl+s\nsaved && '" + tool +
                  "' mox info \"$D\" | grep -qF 'name \"" + n.name + "\"' && echo '" + l + ": name typed'\n";
        wanted.push_back(l + ": name typed");
    }
    for (const char* layout : {"it", "pt"})
        script += std::string("setxkbmap ") + layout + "\n" + bracket_steps(t, layout, 20, 21, &wanted);
    script += "setxkbmap us\n" + finish(false);
    wanted.push_back("exit=0");
    std::string out;
    ASSERT_TRUE(run(t, script, script_seconds, &out)) << out;
    for (const std::string& line : wanted) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    for (const char* vain : {"not logged", "not dark", "not white", "not saved"})
        EXPECT_EQ(out.find(vain), std::string::npos) << out;
}

} // namespace

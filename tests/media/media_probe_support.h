#pragma once
// What the mail and scanner tests share: moxprobe on a 1280 x 800 screen with a PATH and a SANE
// configuration of the test's choosing, the places of the File menu's rows, the layer panel's
// scan button and the mail dialog, and small readers of the state dump.
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <string>

namespace media_test {

constexpr int screen_w = 1280, screen_h = 800;

inline std::string bin(const char* name) { return build_dir() + "/bin/" + name; }
inline std::string sane_config(const char* name) { return source_dir() + "/tests/support/sane/" + name; }
inline std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

inline std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 300\n";
}

// The File menu at (250, 17); its row k centred at y = 48 + 22 k.
inline std::string file_menu_row(int row) { return click(250, 17) + click(290, 48 + 22 * row); }
inline const std::string scan_command = file_menu_row(9);    // 102: scan into a new document
inline const std::string mail_command = file_menu_row(11);   // 104: send by mail
inline const std::string save_as_command = file_menu_row(6); // 14: save as

// The layer panel's body has its corner at (1135, 74); the scan button is at (117, 209).
inline const std::string scan_button = click(1135 + 117 + 12, 74 + 209 + 12);

// The mail dialog (410 x 196) centred on the screen: its Send and No buttons and its fields.
constexpr int mail_x = (screen_w - 410) / 2, mail_y = (screen_h - 196) / 2;
inline const std::string mail_send = click(mail_x + 336 + 16, mail_y + 5 + 13);
inline const std::string mail_no = click(mail_x + 371 + 16, mail_y + 5 + 13);
inline std::string mail_field(int index) {
    const int ys[3] = {51 + 8, 79 + 8, 104 + 30};
    return click(mail_x + 73 + 160, mail_y + ys[index]);
}
// Selects a field's whole text and types over it.
inline std::string type_into(int index, const std::string& text) {
    return mail_field(index) + "key CONTROL\nkey A\nkeyup A\nkeyup CONTROL\nchar " + text + "\nwait 100\n";
}

// Runs a script with moxprobe on the test's own user tree, with extra environment words
// ("PATH=... SANE_CONFIG_DIR=..."); its exit status, the output kept.
inline int probe(const temp_folder& t, const std::string& environment, const std::string& script, std::string* out,
                 const std::string& arguments = "") {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + environment + " '" + bin("moxprobe") + "' --screen " +
                           std::to_string(screen_w) + "x" + std::to_string(screen_h) + " '" + t.file("script.txt") +
                           "' " + arguments,
                       out);
}

// The ids of the open dialogs in a dump, by id ("3 8" for a message box over the mail dialog).
inline std::string open_dialogs(const std::string& json) {
    std::string ids;
    const size_t at = json.find("\"dialogs\": [");
    if (at == std::string::npos) return "?";
    const size_t end = json.find("\"tool_ids\"", at);
    const std::string list = json.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::string id(R"re(\{"id": (\d+), "rect": \{[^}]*\}, "title")re");
    for (const text_match& m : text_search_all(list, id)) ids += (ids.empty() ? "" : " ") + m[1];
    return ids;
}

// The text of edit field id (1 to 3) of the open dialogs.
inline std::string edit_text(const std::string& json, int id) {
    const std::string field("\\{\"id\": " + std::to_string(id) +
                            R"re(, "rect": \{[^}]*\}, "text": "((?:[^"\\]|\\.)*)")re");
    text_match m;
    return text_search(json, m, field) ? m[1] : "?";
}

// Whether the File menu's row of that command is enabled in a dump taken while the menu is open.
inline int menu_enabled(const std::string& json, int command) {
    const std::string item("\\{\"id\": " + std::to_string(command) + R"re(, "text": "[^"]*", "enabled": (\d))re");
    text_match m;
    return text_search(json, m, item) ? std::stoi(m[1]) : -1;
}

} // namespace media_test

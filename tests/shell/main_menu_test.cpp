// The main menu in the running program (headless): which commands it offers in which document
// states, what its commands do to the document, the clipboard, the desktop background, the help
// and the recent documents, and how keys reach it through the tool strip.
#include "document/file/mox_file_recent.h"
#include "document/mox_file.h"
#include "image/dib_core.h"
#include "image/regions/rgn_shape.h"
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_file.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/menu/mox_menu.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "shell/window/mox_desktop.h"
#include "tests/support/running_program.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

void chord(std::initializer_list<int> held, int vk) {
    auto pump = running_shell_test::pump;
    for (int h : held) platform_input_key(h, true, "");
    platform_input_key(vk, true, "");
    platform_input_key(vk, false, "");
    for (int h : held) platform_input_key(h, false, "");
    pump();
}

class main_menu : public running_shell_test {
protected:
    void SetUp() override {
        running_shell_test::SetUp();
        doc = g_core.document;
        menu = get_main_menu();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->built, 1);
        ASSERT_GT(menu->bar_count(), 0);
    }
    void select(LONG x, LONG y) {
        rgn* r = rgn_create_rect(x, x + 100, y, y + 50);
        ASSERT_NE(r, nullptr);
        doc->set_selection(r);
        rgn_free(r);
    }
    BYTE red_at(int x, int y) { return dib_pixel_ptr(doc->current_layer_bitmap()->image, x, y)[2]; }

    mox_file* doc = nullptr;
    mox_menu* menu = nullptr;
};

// The commands the document's state decides, in each state: 1 enabled, 0 not.
TEST_F(main_menu, the_document_state_decides_which_commands_are_offered) {
    const std::vector<int> ids = {13, 21, 22, 23, 24, 25, 26, 27,   28, 29, 31, 32,
                                  33, 34, 35, 36, 37, 38, 14, 1025, 11, 12, 19};
    struct state {
        const char* name;
        std::function<void()> make;
        std::vector<int> expected; // in the order of ids
    };
    auto fresh = [&] {
        ASSERT_EQ(doc->new_document(200, 150), 1);
        doc->modified = 0;
    };
    const state states[] = {
        {"new document", [&] { fresh(); }, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"modified",
         [&] {
             fresh();
             doc->modified = 1;
         },
         {1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"a selection",
         [&] {
             fresh();
             select(10, 10);
         },
         {0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"a copy made",
         [&] {
             fresh();
             select(10, 10);
             ASSERT_EQ(doc->copy(), 1);
         },
         {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"two layers, the upper current",
         [&] {
             fresh();
             ASSERT_EQ(doc->data->add_layer(true), 1);
             doc->modified = 0;
         },
         {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"three layers, the middle current",
         [&] {
             fresh();
             ASSERT_EQ(doc->data->add_layer(true), 1);
             ASSERT_EQ(doc->data->add_layer(true), 1);
             doc->data->current = 1;
             doc->modified = 0;
         },
         {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"twenty layers",
         [&] {
             fresh();
             while (doc->data->count < 20) ASSERT_EQ(doc->data->add_layer(true), 1);
             doc->modified = 0;
         },
         {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"an undo step",
         [&] {
             fresh();
             doc->push_undo(UNDO_CURRENT_LAYER);
             doc->fill_selection(0x0000FF, 1.0f);
         },
         {1, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"undone: redo offered",
         [&] {
             fresh();
             doc->push_undo(UNDO_CURRENT_LAYER);
             doc->fill_selection(0x0000FF, 1.0f);
             ASSERT_EQ(doc->undo(), 1);
         },
         {1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"no open document",
         [&] {
             fresh();
             doc->is_open = 0;
         },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const state& s : states) {
        SCOPED_TRACE(s.name);
        s.make();
        std::vector<int> got;
        for (int id : ids) got.push_back(menu->is_command_available(id));
        EXPECT_EQ(got, s.expected);
        doc->is_open = 1;
    }
    // Machine facts and the desktop background.
    for (int present : {0, 1}) {
        g_params.scanner_present = g_params.printer_present = g_params.internet_connected = present;
        g_params.audio_input_present = present;
        for (int id : {101, 102, 103, 110, 39}) EXPECT_EQ(menu->is_command_available(id), present) << id;
    }
    g_params.background_index = 4;
    menu->update_items();
    for (int id = 111; id <= 121; ++id) {
        app_menu_request r{};
        r.type = MENU_GET_CHECKED;
        r.id = id;
        ASSERT_EQ(menu->query_item(&r), 1);
        EXPECT_EQ(r.checked, id == 115 ? 1 : 0) << id;
    }
}

TEST_F(main_menu, shortcuts_undo_redo_select_and_fill) {
    ASSERT_EQ(doc->new_document(200, 150), 1);
    g_params.back_colour.colour = RGB(10, 200, 30);
    g_params.opacity = 1.0f;
    select(20, 20);
    chord({VK_CONTROL}, VK_DELETE); // fill with the background colour
    EXPECT_EQ(red_at(50, 40), 10);
    EXPECT_EQ(red_at(5, 5), 255);
    chord({VK_CONTROL}, 'Z');
    EXPECT_EQ(red_at(50, 40), 255);
    chord({VK_CONTROL}, 'Y');
    EXPECT_EQ(red_at(50, 40), 10);
    chord({VK_CONTROL}, 'D');
    EXPECT_EQ(doc->selection(), nullptr);
    chord({VK_CONTROL}, 'A');
    ASSERT_NE(doc->selection(), nullptr);
    chord({VK_CONTROL}, 'I'); // the inverse of everything is nothing
    EXPECT_EQ(doc->selection(), nullptr);
    // Ctrl+S with nothing to save does nothing; with changes to a named document it saves.
    const std::string path = folder_.file("saved.mox");
    doc->set_path(path.c_str());
    doc->modified = 0;
    chord({VK_CONTROL}, 'S');
    EXPECT_FALSE(file_exists(path));
    doc->modified = 1;
    chord({VK_CONTROL}, 'S');
    EXPECT_TRUE(file_exists(path));
    EXPECT_EQ(doc->modified, 0);
}

TEST_F(main_menu, layer_commands_stop_at_twenty_layers) {
    ASSERT_EQ(doc->new_document(120, 90), 1);
    for (int i = 0; i < 25; ++i) menu->run_command(g_env.main_hwnd, 31);
    EXPECT_EQ(doc->data->count, 20);
    menu->run_command(g_env.main_hwnd, 32);
    EXPECT_EQ(doc->data->count, 19);
    menu->run_command(g_env.main_hwnd, 36);
    EXPECT_EQ(doc->data->count, 18);
    EXPECT_EQ(menu->run_command(g_env.main_hwnd, 9999), 0);
}

// Shift+V places the clipboard's picture into the current layer even without an internal copy;
// an empty clipboard and a picture beyond the limits change nothing.
TEST_F(main_menu, shift_v_pastes_the_clipboard_picture_within_the_limits) {
    ASSERT_EQ(doc->new_document(200, 150), 1);
    const int steps_before = doc->undo_steps->oldest;
    chord({VK_SHIFT}, 'V');
    EXPECT_EQ(doc->undo_steps->oldest, steps_before);
    EXPECT_EQ(doc->selection(), nullptr);
    platform_set_clipboard_image(40000, 1, std::vector<uint32_t>(40000, 0xFF0000));
    chord({VK_SHIFT}, 'V');
    EXPECT_EQ(doc->undo_steps->oldest, steps_before);
    EXPECT_EQ(doc->selection(), nullptr);
    platform_set_clipboard_image(40, 30, std::vector<uint32_t>(40 * 30, 0xFF0000));
    chord({VK_SHIFT}, 'V');
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_EQ(red_at(100, 75), 255);
    EXPECT_EQ(dib_pixel_ptr(doc->current_layer_bitmap()->image, 100, 75)[0], 0); // no blue: red
    EXPECT_EQ(dib_pixel_ptr(doc->current_layer_bitmap()->image, 5, 5)[0], 255);  // white outside
}

TEST_F(main_menu, backgrounds_help_mail_and_wallpaper) {
    // A stock background removes the user's own picture.
    char custom[512];
    custom_background_path(custom);
    std::string folder = native_path(custom);
    folder.resize(folder.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    write_file(native_path(custom), "old picture");
    menu->run_command(g_env.main_hwnd, 113);
    notify_dispatch(g_env.main_hwnd);
    EXPECT_FALSE(file_exists(custom));
    EXPECT_EQ(g_params.background_index, 2);
    // The user's picture with the picture choice cancelled changes nothing.
    menu->run_command(g_env.main_hwnd, 121);
    notify_dispatch(g_env.main_hwnd);
    EXPECT_EQ(g_params.background_index, 2);
    // F1 hands the stock tree's help of the language to the desktop.
    chord({}, VK_F1);
    const std::vector<std::string> launched = platform_headless_launches();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0],
              "file://" + std::filesystem::canonical(build_dir()).string() + "/share/mox/LAN/enu/RES/help/help.html");
    // Mail: the document exported into the temporary folder as the attachment.
    ASSERT_EQ(doc->new_document(60, 40), 1);
    menu->run_command(g_env.main_hwnd, 104);
    EXPECT_TRUE(file_exists((install_tree() + "TEMP/{mail}Untitled.mox").c_str()));
    // The wallpaper after its question: nothing without an answer, Yes sets it.
    menu->run_command(g_env.main_hwnd, 105);
    EXPECT_EQ(platform_headless_wallpaper(), "");
    platform_queue_dialog_answer(IDYES);
    menu->run_command(g_env.main_hwnd, 105);
    EXPECT_NE(platform_headless_wallpaper(), "");
}

// A command that replaces the document goes on only when the question was answered No, or Yes
// and the save happened: a save that fails keeps the document and its changes.
TEST_F(main_menu, a_recent_entry_replaces_the_document_only_after_a_save_that_worked) {
    const std::string a = folder_.file("a.mox"), b = folder_.file("b.mox");
    ASSERT_EQ(doc->new_document(30, 20), 1);
    ASSERT_EQ(doc->save(a.c_str()), 1);
    ASSERT_EQ(doc->new_document(50, 40), 1);
    ASSERT_EQ(doc->save(b.c_str()), 1);
    // The list is b, a; the menu shows both and disables the empty slots.
    menu->update_items();
    EXPECT_EQ(menu->is_item_enabled(130), 1);
    EXPECT_EQ(menu->is_item_enabled(131), 1);
    EXPECT_EQ(menu->is_item_enabled(132), 0);
    // Changes to a document whose folder cannot be written (a file stands where the folder
    // should be, which holds even for the superuser): the save fails, nothing opens.
    const std::string locked = folder_.file("locked");
    write_file(locked, "a file, not a folder");
    const std::string stuck = locked + "/c.mox";
    ASSERT_EQ(doc->new_document(70, 60), 1);
    doc->set_path(stuck.c_str());
    doc->modified = 1;
    platform_queue_dialog_answer(IDYES); // save it first: yes
    menu->run_command(g_env.main_hwnd, 131);
    int unanswered = 0;
    EXPECT_FALSE(platform_take_dialog_answer(&unanswered)) << "the question was not asked";
    EXPECT_EQ(std::string(doc->path), stuck);
    EXPECT_EQ(doc->width(), 70);
    EXPECT_EQ(doc->modified, 1);
    // No to saving lets the changes go: the entry opens.
    platform_queue_dialog_answer(IDNO);
    menu->run_command(g_env.main_hwnd, 131);
    EXPECT_EQ(std::string(doc->path), a);
    EXPECT_EQ(doc->width(), 30);
}

} // namespace

#pragma once
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/win_types.h"

struct dib;
class mox_board_desc;

// The layer panel: the content of PANEL_LAYER. A scrolling column of five slots shows the
// document's layers (a card with the thumbnail, an eye that shows or hides the layer, the
// name), a roller the current layer's opacity, and nine buttons add, delete, merge, clone,
// import into, export, move up, move down and scan into layers. The panel keeps no copy of the
// layer stack: it reads the document's, and the cards live in the layer records. It keeps in
// step through NOTIFY_FULL_REFRESH, NOTIFY_LAYERS and NOTIFY_LAYER_PIXELS, and Alt+] and Alt+[
// select the layer above or below.
class mox_layer : public app_win_class {
public:
    static constexpr int button_count = 9;
    static constexpr int slot_count = 5;
    static constexpr int most_layers = 20;
    enum button_id { add, remove, merge, clone, import, export_picture, move_up, move_down, device };

    mox_layer();
    ~mox_layer() override;

    // The application runs in the normal tool mode.
    int is_enabled() override;
    int create(app_win* window, app_win_body* body) override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win* window) override;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_move(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) override;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) override;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // Clears the panel (construction).
    void reset();
    // The list, the opacity roll and the buttons from the document; scroll brings the current
    // layer into view.
    void sync(int scroll);
    // Makes a layer current (below 0: the last; past the last: layer 0); 1 when it changed.
    int select_layer(int index);
    // Alt+] and Alt+[ (key-down messages before the board chain): 1 when handled.
    int on_key(int key);
    // NOTIFY_FULL_REFRESH, NOTIFY_LAYERS, NOTIFY_LAYER_PIXELS: 1 when a repaint is needed.
    int on_notify(HWND hwnd, DWORD key, DWORD value);
    // Asks the layer's new name; 1 when it changed.
    int rename(HWND hwnd, int layer);
    // Runs a button (as its release does); 1 when it ran.
    int run_button(HWND hwnd, int button);

    // The layer slot s shows (0 at the bottom), -1 for an empty slot.
    int slot_layer(int slot) const;
    // The number of slots that show a layer.
    int visible_slots() const;
    // The card picture of one layer (or of every layer for -1) made again.
    void rebuild_cards(int layer);
    // Where slot s sits, in root-window coordinates.
    POINT slot_point(int slot) const;
    // Where the card of slot s shows its layer's name, in root-window coordinates.
    RECT name_rect(int slot) const;
    // A layer's name as its card shows it, in the font: cut with an ellipsis when it is wider
    // than the card's name place ("" for a layer without a name).
    void shown_name(int layer, HFONT font, char* out, size_t size) const;

    int32_t created = 0; // the panel's parts were made
    int32_t built = 0;
    app_common_roll* list_roll = nullptr;
    app_common_canvas* canvas = nullptr;
    app_common_roll* opacity_roll = nullptr;
    mox_board_desc* opacity_label = nullptr;
    app_common_button_move buttons[button_count];
    app_common_moveobj cards[2];
    int32_t slot_width = 0, slot_height = 0;
    app_common_moveobj eye;
    int32_t eye_dx = -16, eye_dy = 8;
    POINT slots[slot_count] = {{36, 175}, {36, 143}, {36, 111}, {36, 79}, {36, 47}};

private:
    void release();
    int apply_opacity();
    void invalidate_body() const;
    int layer_count() const;
    int current_layer() const;
    int button_usable(int button) const;
    app_win_body* body_ = nullptr;
};

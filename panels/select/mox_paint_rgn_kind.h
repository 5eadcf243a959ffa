#pragma once
#include "framework/widgets/app_common.h"
#include "platform/win_types.h"

class app_win;
class app_win_body;
class mox_board_desc;
class mox_enum_class;
struct rgn;

// The combine-mode selector every selection page shows: four radio buttons (replace, add,
// subtract, intersect) with their labels, and the step that merges a region the user made with
// the document's selection by the chosen mode.
class mox_paint_rgn_kind {
public:
    static constexpr int modes = 4;
    static constexpr COLORREF label_colour = 0x404040;

    mox_paint_rgn_kind() = default;
    virtual ~mox_paint_rgn_kind();
    mox_paint_rgn_kind(const mox_paint_rgn_kind&) = delete;
    mox_paint_rgn_kind& operator=(const mox_paint_rgn_kind&) = delete;

    // Makes the four buttons and labels on the page's body with the mode chosen; 0 when a
    // picture is missing.
    int build(int mode, mox_enum_class* page, app_win_body* body);
    // The current mode's button pressed, the others released.
    void sync_buttons();
    // A press on another mode's button chooses it: 1 when the mode changed.
    int click(int x, int y, app_win* window);
    void paint(HDC target, HDC reference, const RECT& clip, app_win* window) const;
    // Merges the region (kept by the caller) with the document's selection as one undo step;
    // null drops the selection. Nothing while not built.
    void apply(const rgn* region);
    // In replace mode, a press on the document drops the old selection before anything new is
    // made: 1 when it did (the window is invalidated).
    int press_deselect(int x, int y, HWND hwnd);
    void release();

    int32_t built = 0;
    mox_enum_class* owner = nullptr;
    int32_t mode = 0;
    app_common_button_radio* buttons[modes] = {};
    mox_board_desc* labels[modes] = {};

private:
    app_win_body* body_ = nullptr;
};

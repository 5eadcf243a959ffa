#pragma once

// The developer's record: with MOX_DEVELOPER_LOG set, lines appended to "developer.log" in the
// temporary folder of the install tree, so that tests can see what a running copy received and
// did with it: "open <path>" for each path it is asked to open, "document <path> <w>x<h>" when
// that became the open document, "kept <path>" when it was not opened because the current
// document's changes were kept, "close refused" for a close request it refused, and "ask
// <question>" with "answer <1, 0 or -1>" around each message box, and "key <code>" with the
// virtual-key code of each key press the root window receives, "panel <id> open" or
// "panel <id> closed" when a side panel comes to rest open or closed, and "gif cut <path> <n>
// frames within <budget> frame pixels" when an animation that keeps its frames left the rest of
// the file's frames out at the GIF reader's budget. Start-up adds "splash wait"
// when its work is done and it waits for the splash's least time on the screen, "splash done"
// when the splash is gone, and "frame main <w>x<h>" when the display first shows the main
// window; these follow the display's pace, so their order among the others is not fixed.
void developer_log(const char* line_start, const char* text, int width = -1, int height = -1);
// Lines of the record in detail, written only with MOX_DEVELOPER_LOG=detail: "modal <depth>"
// each time a box makes the root window modal or leaves it (the depth after the change), and
// "tool-mode <mode>" each time the tool mode changes.
void developer_log_detail(const char* line_start, const char* text);
// The "gif cut" line: frames_kept of the GIF at path were kept, the rest left out at the budget.
void developer_log_gif_cut(const char* path, int frames_kept);

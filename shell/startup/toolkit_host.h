#pragma once

// Hands the layers below the shell what they ask of the program: the toolkit's host
// (framework/host/app_host.h) over the environment record and the core objects, the program's
// services (program/services.h), the board tabs' group factories (panels/tabs/board_tabs.h),
// the pen type chooser of the pen pages' pickers (paint/pen/pen_type.h) and the notification
// queue's receivers (program/notify/notify_queue.h). The environment's file calls it while the
// program starts, before anything of the toolkit is used; calling it again changes nothing.
void bind_lower_layers();

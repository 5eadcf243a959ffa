#pragma once

// Hands the notification queue (program/notify/notify_queue.h) the shell's fixed receivers, in
// the order they see every entry: the desktop's background, the board (its colour part, then
// the open tab's chain), the tool strip, the layer panel and the popup buttons.
void install_notify_receivers();

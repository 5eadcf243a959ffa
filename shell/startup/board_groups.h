#pragma once

// Installs the groups of the board's three tabs (panels/tabs/board_tabs.h): the paint tab's from
// the panels, the adjustment tab's from adjust/ and the library tab's from library/, which the
// panels do not link.
void install_board_groups();

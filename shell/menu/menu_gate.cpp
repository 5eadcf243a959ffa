// The menu's answer to "may this command run now?" for the services and dialogs that menu
// commands start: the main menu's own test, and no command while the tool strip has no menu.
#include "program/services.h"
#include "shell/menu/mox_menu.h"
#include "shell/services/shell_services.h"

int shell_services::menu_command_available(int command) {
    mox_menu* menu = get_main_menu();
    return menu ? menu->is_command_available(command) : 0;
}

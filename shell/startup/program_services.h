#pragma once

// Installs the running program's answers to the program's services (program/services.h): the
// shell's entries and the dialogs' boxes. Called with the toolkit's host (toolkit_host.h).
void install_program_services();

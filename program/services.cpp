/*
 * Holds the one table the inline service functions call through.
 */
#include "program/services.h"

namespace {

// Not owned: the installed table must outlive its use here.
program_services* g_installed = nullptr;

} // namespace

void program_set_services(program_services* services) { g_installed = services; }

program_services& program_get_services() {
    static program_services defaults;
    return g_installed ? *g_installed : defaults;
}

/*
 * Keeps g_host non-null, so app_get_host can dereference it without a check.
 */
#include "framework/host/app_host.h"

namespace {
app_host g_default_host;
app_host* g_host = &g_default_host;
} // namespace

void app_set_host(app_host* host) { g_host = host ? host : &g_default_host; }

app_host& app_get_host() { return *g_host; }

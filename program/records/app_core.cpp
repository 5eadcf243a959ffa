/*
 * Defines g_core, whose static storage is zeroed before any code runs.
 */
#include "program/records/app_core.h"

app_core g_core;

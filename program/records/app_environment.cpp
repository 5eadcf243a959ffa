/*
 * Defines g_env, whose static storage is zeroed before any code runs.
 */
#include "program/records/app_environment.h"

app_environment g_env;

/*
 * Defines the g_core record; static storage makes running start as 0.
 */
#include "program/records/core_record.h"

app_core g_core;

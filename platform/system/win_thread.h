#pragma once
#include "platform/system/win_sync.h"

// Threads. The handle is a waitable object, signalled when the thread has ended; closing it
// does not stop the thread. Threads cannot be started suspended (CREATE_SUSPENDED fails).

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* thread_id);

// The run-time's form of the same: the handle as an integer, 0 on failure.
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start)(void*), void* argument,
                         unsigned init_flag, unsigned* thread_id);

// The thread's result once it has ended, STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);

// A number naming the calling thread, unique among running threads.
DWORD GetCurrentThreadId();

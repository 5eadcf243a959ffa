#pragma once
#include "platform/win_types.h"

#include <string>

#include <pthread.h>

// Events, waits, locks and interlocked counters.
//
// Handles of events, threads and mutexes are kernel objects: CloseHandle releases the caller's
// reference and the object goes when nothing else holds it (a running thread keeps its own).
// A wait on a handle that is not a live object fails with ERROR_INVALID_HANDLE, never crashes.
// Timed waits follow the clock (platform_clock.h): on the UI thread of the virtual clock a wait
// that times out advances the clock by its timeout.

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

struct SECURITY_ATTRIBUTES; // accepted and ignored

// An event, manual-reset or auto-reset. A successful wait on an auto-reset event consumes its
// signal (a wait with timeout 0 included); a manual-reset event stays signalled until reset.
// Named events are not shared between processes; the name is ignored.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manual_reset, BOOL initial_state, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex. Without a name it is a process-local recursive lock, waitable like any object.
// With a name it is the program's instance lock, shared between processes of this user: a lock
// file in the runtime folder, held until the handle is closed or the process ends. When
// another handle (in this or another process) already holds the name, the call still returns
// a handle, which owns nothing, and the last error is ERROR_ALREADY_EXISTS.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
// The lock file a named mutex holds ("" when there is no runtime folder), for messages.
std::string platform_mutex_lock_path(const char* name);

BOOL CloseHandle(HANDLE object);

// Waits until the object is signalled or the timeout (ms, INFINITE for none) runs out:
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. A thread is signalled once it has ended.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Waits for any (WAIT_OBJECT_0 + index of the first signalled one) or all of up to 64 objects.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds);

// Whether an event is signalled now, without consuming the signal of an auto-reset event
// (for cancel checks that must not eat a signal meant for someone else); false for a handle
// that is not an event.
bool platform_event_peek(HANDLE event);

// A recursive lock of one process, as the program's critical sections use it.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// Atomic operations on 32-bit counters; each returns what Windows' does (the new value for
// increment and decrement, the old value for the others).
LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);

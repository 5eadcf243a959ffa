/*
 * Implements Windows-style events, mutexes, threads and waits on top of pthreads and the C++
 * library. A handle is the address of a kobject, valid only while it is in the live() set; one
 * mutex, g_lock, guards that set and the objects, and one condition variable, g_changed, wakes the
 * waiters. Waits go through wait_objects, which tests and takes objects under the lock and sleeps
 * until something changes. Objects are reference counted, so a running thread or a pending wait
 * keeps one alive after CloseHandle. Named mutexes are file locks instead, which lets separate
 * processes see each other.
 */
#include "platform/system/win_sync.h"

#include "platform/system/platform_clock.h"
#include "platform/system/platform_runtime.h"
#include "platform/system/win_error.h"
#include "platform/system/win_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One kernel object. Every field is guarded by g_lock; every change that can end a wait
// notifies g_changed.
struct kobject {
    enum class kind { event, thread, mutex, named_mutex } type;
    // Counts the open handle, the running thread and each wait in progress; the object is freed
    // when the count reaches zero.
    int refs = 1;
    // event
    bool manual = false;
    // A manual-reset event keeps this set until ResetEvent; otherwise the first wait that succeeds
    // clears it.
    bool signalled = false;
    // thread
    bool finished = false;
    DWORD exit_code = STILL_ACTIVE;
    // mutex: owning thread (0 none) and recursion depth
    DWORD owner = 0;
    int depth = 0;
    // named mutex: the locked file, -1 when this handle holds nothing
    int fd = -1;
};

std::mutex g_lock;
std::condition_variable g_changed;
std::unordered_set<kobject*>& live() {
    // Never destroyed, so a detached thread that is still running while the process exits does not
    // touch a dead set.
    static auto* objects = new std::unordered_set<kobject*>; // lives until the process ends
    return *objects;
}

// Looks the address up without following it, so a value that is not in the set gives null. The
// caller holds g_lock and must take a reference before letting the lock go.
kobject* find_locked(HANDLE handle) {
    auto* object = static_cast<kobject*>(handle);
    return live().count(object) ? object : nullptr;
}

// Takes g_lock itself, so it must not be called with the lock held. Until this call no other
// thread knows the object, which is why creators fill its fields without locking.
HANDLE add_object(kobject* object) {
    std::lock_guard<std::mutex> guard(g_lock);
    live().insert(object);
    return object;
}

// Drops one reference; the last one frees the object. Called with g_lock held.
void release_locked(kobject* object) {
    if (--object->refs > 0) return;
    // Has no effect when CloseHandle already took the object out of the set.
    live().erase(object);
    if (object->fd >= 0) ::close(object->fd);
    delete object;
}

// Tells whether a wait by thread self could succeed now, changing nothing. A mutex is also ready
// for its own owner, which makes it recursive; a named mutex never blocks a wait, since its lock
// is tried once, at creation.
bool ready_locked(const kobject* object, DWORD self) {
    switch (object->type) {
    case kobject::kind::event: return object->signalled;
    case kobject::kind::thread: return object->finished;
    case kobject::kind::mutex: return object->owner == 0 || object->owner == self;
    case kobject::kind::named_mutex: return true;
    }
    return false;
}

// Applies what a successful wait does to the object; call it only after ready_locked said yes,
// under the same hold of g_lock. Manual-reset events, threads and named mutexes stay as they are.
void acquire_locked(kobject* object, DWORD self) {
    if (object->type == kobject::kind::event && !object->manual) object->signalled = false;
    if (object->type == kobject::kind::mutex) {
        object->owner = self;
        ++object->depth;
    }
}

DWORD wait_objects(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const DWORD self = GetCurrentThreadId();
    kobject* objects[MAXIMUM_WAIT_OBJECTS];
    std::unique_lock<std::mutex> lock(g_lock);
    // Every handle is checked before any reference is taken, so the failing return has nothing to
    // undo.
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = find_locked(handles[i]);
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    for (DWORD i = 0; i < count; ++i) ++objects[i]->refs; // kept alive while we wait

    auto try_acquire = [&]() -> DWORD {
        if (wait_all) {
            // Nothing is taken until all are ready, so a wait for all never holds some objects
            // while it sleeps on the rest.
            for (DWORD i = 0; i < count; ++i)
                if (!ready_locked(objects[i], self)) return WAIT_TIMEOUT;
            for (DWORD i = 0; i < count; ++i) acquire_locked(objects[i], self);
            return WAIT_OBJECT_0;
        }
        // The lowest ready index wins: with objects 1 and 3 ready the answer is WAIT_OBJECT_0 + 1,
        // and object 3 is left untouched.
        for (DWORD i = 0; i < count; ++i) {
            if (ready_locked(objects[i], self)) {
                acquire_locked(objects[i], self);
                return WAIT_OBJECT_0 + i;
            }
        }
        return WAIT_TIMEOUT;
    };
    // Fixed once before the loop, so wakeups meant for other objects do not lengthen the wait. It
    // is not used for INFINITE.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD result;
    for (;;) {
        // All waiters share g_changed, so waking up proves nothing about these objects and they
        // are tested again each time. A timeout of 0 tests once and never sleeps.
        result = try_acquire();
        if (result != WAIT_TIMEOUT || milliseconds == 0) break;
        if (milliseconds == INFINITE) {
            g_changed.wait(lock);
        } else if (g_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            // The state may have changed between the timeout and getting the lock back, so one
            // last test decides.
            result = try_acquire();
            break;
        }
    }
    for (DWORD i = 0; i < count; ++i) release_locked(objects[i]);
    lock.unlock();
    // Runs after g_lock is released. With virtual waiting on, a wait of 50 ms that timed out also
    // passes 50 to platform_clock_advance; a wait that succeeded advances nothing.
    if (result == WAIT_TIMEOUT && milliseconds != INFINITE && platform_clock_waits_virtually())
        platform_clock_advance(milliseconds);
    return result;
}

// Starts at 1 because 0 means "no id yet" in t_thread_id and "no owner" in a mutex.
std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id = 0;

struct thread_start {
    kobject* object;
    DWORD id;
    DWORD (*start)(void*);
    void* parameter;
};

// Entry point of every thread made by CreateThread. It owns the heap block it receives, and copies
// and frees it before running the caller's function.
void* thread_main(void* raw) {
    thread_start start = *static_cast<thread_start*>(raw);
    delete static_cast<thread_start*>(raw);
    // Set before the caller's function runs, so GetCurrentThreadId inside the thread gives the id
    // CreateThread reported.
    t_thread_id = start.id;
    DWORD code = start.start(start.parameter);
    std::lock_guard<std::mutex> guard(g_lock);
    // The finished flag and the exit code change under one hold of the lock, so a waiter that sees
    // the thread finished also reads its final code.
    start.object->finished = true;
    start.object->exit_code = code;
    g_changed.notify_all();
    release_locked(start.object); // the thread's own reference
    return nullptr;
}

struct beginthreadex_start {
    unsigned (*start)(void*);
    void* argument;
};

// Adapts a start function returning unsigned to the DWORD form CreateThread takes, and frees the
// block _beginthreadex allocated.
DWORD beginthreadex_main(void* raw) {
    beginthreadex_start start = *static_cast<beginthreadex_start*>(raw);
    delete static_cast<beginthreadex_start*>(raw);
    return start.start(start.argument);
}

} // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL initial_state, const char*) {
    auto* object = new kobject{kobject::kind::event};
    object->manual = manual_reset != 0;
    object->signalled = initial_state != 0;
    return add_object(object);
}

static BOOL set_event_state(HANDLE event, bool state) {
    std::lock_guard<std::mutex> guard(g_lock);
    kobject* object = find_locked(event);
    if (!object || object->type != kobject::kind::event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->signalled = state;
    // Every waiter wakes, but for an auto-reset event the first to get the lock clears the signal
    // and the others sleep on. Signals do not add up: two SetEvent calls before a wait let one
    // waiter through. Resetting cannot end a wait, so it notifies nobody.
    if (state) g_changed.notify_all();
    return TRUE;
}

// Reads the state without consuming it, unlike a wait with timeout 0, which would clear an
// auto-reset event.
bool platform_event_peek(HANDLE event) {
    std::lock_guard<std::mutex> guard(g_lock);
    kobject* object = find_locked(event);
    return object && object->type == kobject::kind::event && object->signalled;
}

BOOL SetEvent(HANDLE event) { return set_event_state(event, true); }
BOOL ResetEvent(HANDLE event) { return set_event_state(event, false); }

std::string platform_mutex_lock_path(const char* name) {
    const std::string folder = platform_runtime_folder();
    const std::string file = platform_runtime_name(name);
    return folder.empty() || file.empty() ? std::string() : folder + "/" + file + ".lock";
}

// Without a name the mutex lives in this process only. With a name it is a lock on a file, and a
// caller learns that another holder exists from ERROR_ALREADY_EXISTS, since a handle is returned
// in that case too.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initial_owner, const char* name) {
    if (!name || !name[0]) {
        auto* object = new kobject{kobject::kind::mutex};
        if (initial_owner) {
            object->owner = GetCurrentThreadId();
            // The same state a first successful wait leaves, so one ReleaseMutex frees it.
            object->depth = 1;
        }
        SetLastError(ERROR_SUCCESS);
        return add_object(object);
    }
    const std::string path = platform_mutex_lock_path(name);
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and with it the
    // lock; O_NOFOLLOW makes the open fail when the lock file is a symbolic link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto* object = new kobject{kobject::kind::named_mutex};
    // The lock belongs to this open of the file, so a second call with the same name conflicts
    // even within one process. The system drops it when the process ends, so a lock file left on
    // the disk blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        object->fd = fd;
        SetLastError(ERROR_SUCCESS);
    } else {
        ::close(fd);
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return add_object(object);
}

BOOL ReleaseMutex(HANDLE mutex) {
    std::lock_guard<std::mutex> guard(g_lock);
    kobject* object = find_locked(mutex);
    if (!object || object->type != kobject::kind::mutex || object->owner != GetCurrentThreadId()) {
        SetLastError(object ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return object && object->type == kobject::kind::named_mutex ? TRUE : FALSE;
    }
    // Each successful wait needs its own release: after two waits by the owner, the first call
    // leaves depth 1 and the second wakes the waiters.
    if (--object->depth == 0) {
        object->owner = 0;
        g_changed.notify_all();
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    kobject* object = find_locked(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->fd >= 0) { // the instance lock goes with its handle
        ::close(object->fd);
        object->fd = -1;
    }
    // A handle is closed once: the object stays only for threads or waits that still hold it,
    // and no longer answers to this handle value.
    live().erase(object);
    // Closing the handle of a running thread takes the count from 2 to 1; the thread goes on and
    // frees the object when it ends.
    if (--object->refs == 0) delete object;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) { return wait_objects(1, &object, false, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds) {
    return wait_objects(count, objects, wait_all != 0, milliseconds);
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread may enter a section it already holds; it must leave as often as it
    // entered.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}
void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }
void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

// Increment and decrement return the new value, while the exchange functions below return the old
// one.
LONG InterlockedIncrement(volatile LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin stores the current value in comparand, so the old value is
    // returned either way. With 5 in the target, comparand 5 and exchange 9 store 9 and return 5;
    // comparand 4 stores nothing and also returns 5.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* thread_id) {
    if (!start || (flags & CREATE_SUSPENDED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* object = new kobject{kobject::kind::thread};
    object->refs = 2; // the handle and the running thread
    const DWORD id = g_next_thread_id.fetch_add(1);
    auto* info = new thread_start{object, id, start, parameter};
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Registered before the thread starts, because the thread may finish and drop its
        // reference before pthread_create returns here.
        live().insert(object);
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins these threads; their end is told through the object instead.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Smaller requests, 0 included, keep the default stack size.
    if (stack_size >= 65536) pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, thread_main, info);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // The thread never ran, so neither reference will be dropped elsewhere; the block and the
        // object are freed directly.
        delete info;
        std::lock_guard<std::mutex> guard(g_lock);
        live().erase(object);
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (thread_id) *thread_id = id;
    return object;
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned (*start)(void*), void* argument, unsigned init_flag,
                         unsigned* thread_id) {
    if (!start) return 0;
    auto* info = new beginthreadex_start{start, argument};
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, stack_size, beginthreadex_main, info, init_flag, &id);
    if (!handle) {
        // On failure no thread took over the block, so it is freed here; once started,
        // beginthreadex_main frees it.
        delete info;
        return 0;
    }
    if (thread_id) *thread_id = id;
    return reinterpret_cast<uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
    std::lock_guard<std::mutex> guard(g_lock);
    kobject* object = find_locked(thread);
    if (!object || object->type != kobject::kind::thread || !exit_code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exit_code = object->exit_code;
    return TRUE;
}

DWORD GetCurrentThreadId() {
    // A thread not made by CreateThread, such as the main one, gets its id on its first call and
    // keeps it.
    if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
    return t_thread_id;
}

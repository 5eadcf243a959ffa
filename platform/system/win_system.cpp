/*
 * Reports memory figures and a system version, and keeps the global memory blocks. The figures
 * come from one sysinfo call scaled by its unit; one function saturates them to 32 bits, the other
 * keeps them whole. A block handle is the address of a heap record with size, lock count and
 * bytes, and a process-wide set lists the live ones. Lock, unlock, size and free look the handle
 * up there under one mutex before they read the record.
 */
#include "platform/system/win_system.h"

#include "platform/system/win_error.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include <sys/sysinfo.h>

namespace {

// 5 GiB (0x140000000) becomes 0xFFFFFFFF, where keeping the low 32 bits would read as 1 GiB.
SIZE_T saturate(unsigned long long bytes) {
    return bytes > 0xFFFFFFFFull ? static_cast<SIZE_T>(0xFFFFFFFFu) : static_cast<SIZE_T>(bytes);
}

struct global_block {
    SIZE_T size;
    int locks;
    unsigned char* bytes;
};

std::mutex g_lock;
// Hold g_lock while using the set; the same lock guards the lock counts in the records.
std::unordered_set<global_block*>& blocks() {
    static auto* live = new std::unordered_set<global_block*>; // lives until the process ends
    return *live;
}

} // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    // Zeroed first, so when sysinfo fails the caller finds zero figures with only dwLength set.
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    struct sysinfo info;
    if (::sysinfo(&info) != 0) return;
    unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    unsigned long long total = info.totalram * unit;
    unsigned long long free = (info.freeram + info.bufferram) * unit;
    status->dwTotalPhys = saturate(total);
    status->dwAvailPhys = saturate(free);
    status->dwTotalPageFile = saturate((info.totalram + info.totalswap) * unit);
    status->dwAvailPageFile = saturate((info.freeram + info.freeswap) * unit);
    status->dwTotalVirtual = 0x7FFE0000u; // the 2 GiB user space of the 32-bit program
    status->dwAvailVirtual = 0x7FFE0000u;
    // With 8 GiB in total and 2 GiB free this is 100 - 25 = 75. The test keeps a total of 0 out of
    // the division.
    status->dwMemoryLoad = total ? static_cast<DWORD>(100 - free * 100 / total) : 0;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (!status) return FALSE;
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    struct sysinfo info;
    if (::sysinfo(&info) != 0) return FALSE;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const uint64_t total = uint64_t(info.totalram) * unit, free = uint64_t(info.freeram + info.bufferram) * unit;
    status->ullTotalPhys = total;
    status->ullAvailPhys = free;
    status->ullTotalPageFile = uint64_t(info.totalram + info.totalswap) * unit;
    status->ullAvailPageFile = uint64_t(info.freeram + info.freeswap) * unit;
    status->ullTotalVirtual = UINT64_MAX;
    status->ullAvailVirtual = UINT64_MAX;
    status->dwMemoryLoad = total ? static_cast<DWORD>(100 - free * 100 / total) : 0;
    return TRUE;
}

// The low byte is 5, the next byte 1, and the high word 0x0A28 is 2600.
DWORD GetVersion() { return 0x0A280105u; } // 5.1, build 2600

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto* block = new global_block{bytes, 0, nullptr};
    // A request for 0 bytes still takes one, because malloc(0) may return null and null must mean
    // failure here. The record keeps the size asked for, so GlobalSize answers 0.
    block->bytes = static_cast<unsigned char*>(flags & GMEM_ZEROINIT ? std::calloc(bytes ? bytes : 1, 1)
                                                                     : std::malloc(bytes ? bytes : 1));
    if (!block->bytes) {
        delete block;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    blocks().insert(block);
    return block;
}

void* GlobalLock(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto* block = static_cast<global_block*>(memory);
    if (!blocks().count(block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto* block = static_cast<global_block*>(memory);
    if (!blocks().count(block) || block->locks == 0) return FALSE;
    // TRUE means still locked: after two locks the first unlock returns TRUE and the second FALSE.
    // FALSE also answers a handle that is not live or not locked.
    return --block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto* block = static_cast<global_block*>(memory);
    return blocks().count(block) ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto* block = static_cast<global_block*>(memory);
    // Erasing only compares the pointer, so an unlisted handle is refused before its record is
    // read. A lock count above zero does not hold the block back.
    if (!blocks().erase(block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    std::free(block->bytes);
    delete block;
    return nullptr;
}

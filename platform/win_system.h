#pragma once
#include "platform/win_types.h"

// Facts about the machine, and the global memory blocks handed between libraries.

// The memory figures of the machine. Byte counts saturate at 0xFFFFFFFF, as the 32-bit system
// the program was written for reports them, so a caller that keeps them in 32 bits reads
// "4 GiB or more" rather than a wrapped value.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);

// The system version as the program tests it: an NT-family system (high bit clear), 5.1.
DWORD GetVersion();

// Movable global memory blocks: a handle that is locked to reach the bytes. Freeing a handle
// that is not a live block fails (returns the handle) instead of crashing.
using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory); // null on success

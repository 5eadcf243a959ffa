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
// The same figures in 64 bits, unsaturated. FALSE when they cannot be read.
struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    uint64_t ullTotalPhys;
    uint64_t ullAvailPhys;
    uint64_t ullTotalPageFile; // physical memory and swap together
    uint64_t ullAvailPageFile;
    uint64_t ullTotalVirtual;
    uint64_t ullAvailVirtual;
    uint64_t ullAvailExtendedVirtual;
};
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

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

// The system's own folder. On Linux it is the program's folder in the user's data folder,
// "$XDG_DATA_HOME/mox" (else "~/.local/share/mox"), given without a trailing slash, whether it
// exists or not. The result is the length written (without the terminator), or the size needed
// (with it) when the buffer is too small and then nothing is written; 0 when no home is known.
UINT GetWindowsDirectoryA(char* buffer, UINT size);

// System settings: only the desktop wallpaper exists. SPI_SETDESKWALLPAPER takes the path of a
// picture file in value (param unused); the flags store it in the user's profile and announce
// the change, which on Linux the desktop's settings always do. FALSE with the last error set for
// another action, a missing file, or a desktop that offers no wallpaper setting.
constexpr UINT SPI_SETDESKWALLPAPER = 20;
constexpr UINT SPIF_UPDATEINIFILE = 0x01;
constexpr UINT SPIF_SENDCHANGE = 0x02;
BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT flags);

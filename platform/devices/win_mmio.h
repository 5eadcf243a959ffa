#pragma once
#include "platform/win_types.h"

// Multimedia file writing shaped like the mmio functions, for the RIFF files the program makes
// (the recorded WAV): create a file, open chunks inside chunks, write into the innermost one,
// and close each chunk, which writes its size (and the pad byte of an odd size) into its head.
//
// Only writing new files is supported. MMIO_CREATE makes the file anew: it must not exist (a
// name already taken, or a link at the name, fails) and it is made readable by its owner only.
// Every write is checked; a chunk whose size cannot be written back fails mmioAscend.

using HMMIO = struct mmio_file*;
using FOURCC = DWORD;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}

constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
constexpr DWORD MMIO_DIRTY = 0x10000000;

constexpr UINT MMIOERR_CANNOTOPEN = 259;
constexpr UINT MMIOERR_CANNOTWRITE = 262;
constexpr UINT MMIOERR_CANNOTSEEK = 264;
constexpr UINT MMIOERR_CHUNKNOTFOUND = 265;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};

// Only creation for writing: flags must hold MMIO_CREATE and MMIO_WRITE (or MMIO_READWRITE).
// The info argument must be null. Null on failure.
HMMIO mmioOpenA(const char* path, void* info, DWORD flags);
// Starts a chunk at the current position: its id (and, for RIFF and LIST, the form type)
// written with a size of 0 for now; the chunk's data offset is filled in. 0 or an MMIOERR code.
UINT mmioCreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags);
// Ends a chunk made by mmioCreateChunk: its size (everything written since its data offset)
// goes into its head, and a pad byte follows an odd size. 0 or an MMIOERR code.
UINT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);
// Appends bytes; the number written, or -1.
LONG mmioWrite(HMMIO file, const char* data, LONG count);
// Flushes and closes; 0, or MMIOERR_CANNOTWRITE when a write failed on the way.
UINT mmioClose(HMMIO file, UINT flags);

#pragma once
#include "platform/devices/win_mmio.h"
#include "platform/gdi/win_gdi.h"
#include "platform/win_types.h"

// The movie file interface: AVI files of one video stream of uncompressed 24-bit DIB frames,
// written by our own RIFF writer ('RIFF' 'AVI ', 'hdrl' with 'avih' and one 'strl', 'movi'
// with one '00db' chunk a sample, and an 'idx1' index). The file is written to a temporary file
// beside the target and only replaces the target when its last reference is released with a
// complete movie (a format set, at least one sample, every write reached the disk); anything
// else leaves the target as it was.
//
// Compressors: the only one is the full-frame DIB handler ("DIB ", or no handler at all).
// AVIMakeCompressedStream fails for any other handler (AVIERR_NOCOMPRESSOR), and
// AVISaveOptions, which would let the user pick a compressor, has only full frames to offer:
// it answers with that choice at once, without asking.

using HRESULT = LONG;
using PAVIFILE = struct avi_file*;
using PAVISTREAM = struct avi_stream*;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = HRESULT(0x80044065);
constexpr HRESULT AVIERR_BADFORMAT = HRESULT(0x80044066);
constexpr HRESULT AVIERR_MEMORY = HRESULT(0x80044067);
constexpr HRESULT AVIERR_BADPARAM = HRESULT(0x80044072);
constexpr HRESULT AVIERR_FILEWRITE = HRESULT(0x80044075);
constexpr HRESULT AVIERR_FILEOPEN = HRESULT(0x80044076);
constexpr HRESULT AVIERR_NOCOMPRESSOR = HRESULT(0x80044071);

constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_CREATE = 0x1000;
constexpr DWORD AVIIF_KEYFRAME = 0x10;
constexpr DWORD AVICOMPRESSF_VALID = 0x08;

constexpr DWORD streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');

struct AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate; // samples per second = dwRate / dwScale
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

struct AVICOMPRESSOPTIONS {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    void* lpFormat;
    DWORD cbFormat;
    void* lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};

void AVIFileInit();
void AVIFileExit();
// Creates the movie (mode must hold OF_CREATE and OF_WRITE; the handler argument must be null).
// AVIERR_FILEOPEN when the temporary file beside the target cannot be made.
HRESULT AVIFileOpenA(PAVIFILE* out, const char* path, UINT mode, void* handler);
// The file's one video stream ("vids", scale and rate not 0); a second one is unsupported.
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFOA* info);
// A stream that writes through the source with the options' handler (see above); the source
// keeps its own reference.
HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void* clsid);
// Fills each options record with the full-frame handler and answers TRUE (nothing to choose).
BOOL AVISaveOptions(HWND owner, UINT flags, int count, PAVISTREAM* streams, AVICOMPRESSOPTIONS** options);
// The frame format: a BITMAPINFOHEADER (size at least 40) of a 24-bit BI_RGB picture of 1 ..
// 32767 pixels a side; set once, at position 0, before the first sample.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, void* format, LONG size);
// Appends samples (one '00db' chunk each; position must be the next sample number, and each
// sample holds exactly the format's row stride x height bytes, rows bottom-up).
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG size, DWORD flags,
                       LONG* samples_written, LONG* bytes_written);
// Releases one reference; the result is the references left. When the file's last reference
// goes, the movie is finished: GetLastError() is then ERROR_SUCCESS when the target was
// replaced by the complete movie, and another code when nothing was written.
ULONG AVIStreamRelease(PAVISTREAM stream);
ULONG AVIFileRelease(PAVIFILE file);
// Ours: marks the movie as given up, so that releasing it leaves the target as it was (a
// movie stopped half-way must not replace a whole file with a shorter one).
void avi_file_discard(PAVIFILE file);

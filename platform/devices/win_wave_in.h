#pragma once
#include "platform/win_types.h"

// Sound recording shaped like the waveIn functions, over GStreamer. A device fills the buffers
// its owner adds, in the order they were added, with PCM samples of the format asked for, and
// hands each filled buffer back by posting MM_WIM_DATA (wParam the device, lParam the header)
// to the owner's window; the owner writes it away and adds it again. waveInReset hands back
// every buffer still queued at once, the partly filled one with what it holds, so that an
// owner can take the end of a recording before it closes the device.
//
// Devices are the machine's audio inputs (through GStreamer's device list), or, when the
// environment variable MOX_AUDIO_SOURCE is "audiotestsrc", only GStreamer's test source (a
// 440 Hz tone), which stands in for a microphone. A real input delivers what it captured; the
// test source delivers exactly as many samples as the program's clock has run since
// waveInStart (so under the virtual clock a recording of two seconds holds two seconds of
// samples). The buffers are filled on the UI thread while its message loop runs.

using HWAVEIN = struct wave_in_device*;
using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = UINT(-1);
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;

constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr size_t MAXPNAMELEN = 32;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[MAXPNAMELEN]; // the device's name, cut on a character boundary
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT_PTR device, WAVEINCAPSA* caps, UINT size);
// PCM only: 1 or 2 channels of 8 (unsigned) or 16 (signed) bits, 8000 to 96000 samples a
// second, block align and bytes per second as they follow. Only CALLBACK_WINDOW (or no
// callback). WAVE_MAPPER is the first device.
MMRESULT waveInOpen(HWAVEIN* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
// Stops recording and hands back every queued buffer (MM_WIM_DATA, WHDR_DONE set), the partly
// filled one holding everything captured up to the call.
MMRESULT waveInReset(HWAVEIN device);
// WAVERR_STILLPLAYING while buffers are queued.
MMRESULT waveInClose(HWAVEIN device);

// For the headless backend: the machine's own inputs are not offered (only the test source).
void platform_wave_in_use_system_devices(bool use);

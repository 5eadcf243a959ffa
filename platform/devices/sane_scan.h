#pragma once
#include "platform/system/win_system.h"

#include <cstdint>
#include <string>
#include <vector>

// The SANE side of the scanning provider: the local devices, and one picture read from an open
// device with its current settings into a packed bitmap in global memory.

struct sane_device_entry {
    std::string name; // the device name sane_open takes
    std::string vendor;
    std::string model;
};

// Starts SANE for the caller (sane_init, once per process: it stays up until the process ends)
// and lets it go again.
bool sane_session_begin();
void sane_session_end();

// The local devices (within a session).
std::vector<sane_device_entry> sane_local_devices();
// Whether this machine has at least one local device (opens and closes its own session).
bool sane_any_device();

// What a scan delivered.
struct sane_picture {
    HGLOBAL bitmap = nullptr; // packed bitmap: a 40-byte header, a grey palette for 8 bits, rows bottom-up
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;   // 8 (grey) or 24 (colour)
    double dpi = 0; // 0 when the device does not say
};

enum class sane_scan_result { picture, cancelled, failed };

// Reads one picture from the open device (a SANE_Handle): every frame of it, within the
// picture limits (32767 pixels a side, 1 GiB of samples). Depths 1, 8 and 16 of grey, RGB and
// three-pass frames; 1-bit samples mark black.
sane_scan_result sane_scan_picture(void* device, sane_picture* out);

// The packed bitmap of rows of grey (channels 1) or R, G, B samples (channels 3), top row first,
// in global memory; null when it cannot be made.
HGLOBAL packed_bitmap_from_rows(const std::vector<uint8_t>& samples, int32_t width, int32_t height, int channels,
                                double dpi);

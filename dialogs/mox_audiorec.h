#pragma once
#include "platform/devices/win_mmio.h"
#include "platform/devices/win_wave_in.h"
#include "platform/win_types.h"

#include <deque>

// The sound recorder: records the first audio input into a PCM WAV file (one channel, 22050
// samples a second, 8 bits). The device hands filled buffers back to the callback window as
// MM_WIM_DATA messages, which the window gives to on_message: the bytes go into the file on
// the UI thread and the buffer goes back to the device.

constexpr size_t AUDIOREC_NAME_SIZE = 128;
constexpr size_t AUDIOREC_PATH_SIZE = 512;
constexpr uint32_t AUDIOREC_BUFFER_SIZE = 4096;

// The first audio input whose capabilities can be read, or -1 when there is none.
int find_wavein_device();

class mox_audiorec {
public:
    mox_audiorec();
    virtual ~mox_audiorec();
    mox_audiorec(const mox_audiorec&) = delete;
    mox_audiorec& operator=(const mox_audiorec&) = delete;

    void init();
    // Prepares a recording into the WAV file (its name must end with ".wav"): 0 when the file
    // cannot be made.
    int open(HWND callback_window, const char* wav_path);
    int start();
    // Stops the device and finishes the file, with everything captured up to the call.
    void stop();
    // Always 0, so that the message goes on.
    int on_message(UINT message, WPARAM wparam, LPARAM lparam);
    void set_format(int bits);

    int32_t ready = 0;
    // A write to the WAV file failed (a full disk): what it holds is not the whole recording.
    int32_t write_failed = 0;
    HWND callback = nullptr;
    int32_t recording = 0;
    int32_t device_id = -1;
    char device_name[AUDIOREC_NAME_SIZE] = {};
    char path[AUDIOREC_PATH_SIZE] = {};
    WAVEFORMATEX format{};
    uint16_t buffer_count = 0;
    uint32_t buffer_size = AUDIOREC_BUFFER_SIZE;
    HWAVEIN device = nullptr;
    char** buffers = nullptr;
    WAVEHDR** headers = nullptr;
    HMMIO file = nullptr;
    MMCKINFO riff_chunk{};
    MMCKINFO sub_chunk{};

private:
    int alloc_buffers();
    void free_buffers();
    int queue_buffer(int index);
    void on_data(WAVEHDR* header);
    void write_header_bytes(const WAVEHDR* header);
    int create_wav();
    void close_wav();

    // The buffers the device holds, in the order they were added: the order it fills them.
    std::deque<int> queued_;
};

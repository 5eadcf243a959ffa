#include "tests/support/fixture_files.h"

#include "tests/support/test_paths.h"

#include <cstdio>

namespace {

// Codes of the widths given, least significant bit first.
class code_packer {
public:
    void put(uint32_t code, int width) {
        bits_ |= uint64_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            out_ += char(bits_ & 0xFF);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // n one bits: as many codes of all ones, whatever their width.
    void put_ones(uint64_t n) {
        for (; n > 0 && count_ != 0; n--) put(1, 1);
        out_.append(size_t(n / 8), char(0xFF));
        if (n % 8) put((1u << (n % 8)) - 1, int(n % 8));
    }
    std::string finish() {
        if (count_) out_ += char(bits_ & 0xFF);
        bits_ = 0;
        count_ = 0;
        return std::move(out_);
    }

private:
    std::string out_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// One frame's LZW data at code size 2 (clear 4, end 5): after a clear, index 0, then each new
// code at once (strings of 0 growing by one, 2 to 4091 long, each defined by being sent) until
// the table is full, then its longest string again and again, and a shorter one for the rest.
std::string expanding_codes(uint64_t indices) {
    constexpr uint32_t clear = 4, end = 5, table_size = 4096, longest = table_size - 1 - clear;
    code_packer p;
    int width = 3;
    uint32_t top = 8, next = clear + 2;
    auto defined = [&] { // the decoder adds the entry the code just sent makes
        if (next >= table_size) return;
        if (++next == top && width < 12) width++, top <<= 1;
    };
    p.put(clear, width);
    uint64_t left = indices;
    if (left > 0) p.put(0, width), left--;
    while (next < table_size && left >= next - clear) { // code c is c - 4 zeros long
        p.put(next, width);
        left -= next - clear;
        defined();
    }
    if (next == table_size) {
        const uint64_t repeats = left / longest;
        p.put_ones(repeats * 12); // code 4095, 12 bits of ones
        left -= repeats * longest;
    }
    if (left > 0) {
        p.put(left == 1 ? 0 : uint32_t(left) + clear, width);
        defined();
    }
    p.put(end, width);
    return p.finish();
}

std::string le16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// The system's python, which has PIL, numpy and psd-tools.
std::string system_python() { return file_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

bool run_gif_frames(const std::string& path, int width, int height, int frames, int delay_ms, const char* kind) {
    std::string out;
    const int status = run_command(system_python() + " '" + source_dir() + "/tests/support/gif_frames.py' '" + path +
                                       "' " + std::to_string(width) + " " + std::to_string(height) + " " +
                                       std::to_string(frames) + " " + std::to_string(delay_ms) + " " + kind,
                                   &out);
    if (status != 0) std::fprintf(stderr, "gif_frames.py: %s\n", out.c_str());
    return status == 0;
}

} // namespace

bool make_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms) {
    return run_gif_frames(path, width, height, frames, delay_ms, "");
}

bool make_flat_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms) {
    return run_gif_frames(path, width, height, frames, delay_ms, "flat");
}

bool make_expanding_gif(const std::string& path, int screen_width, int screen_height,
                        const std::vector<expanding_frame>& frames) {
    const std::string black_red_green_blue("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
    std::string file = "GIF89a" + le16(uint32_t(screen_width)) + le16(uint32_t(screen_height)) +
                       std::string("\x81\x00\x00", 3) + black_red_green_blue;
    for (const expanding_frame& f : frames) {
        file += "\x2C" + le16(0) + le16(0) + le16(EXPANDING_FRAME_SIDE) + le16(EXPANDING_FRAME_SIDE);
        file += char(f.interlaced ? 0x40 : 0x00);
        file += char(2);
        const std::string data = expanding_codes(f.indices);
        for (size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            file += char(block.size()) + block;
        }
        file += '\0';
    }
    write_file(path, file + ";");
    return file_exists(path);
}

bool make_canvas_psd(const std::string& path, int width, int height, const std::vector<std::string>& layers, bool cut) {
    std::string command = system_python() + " '" + source_dir() + "/tests/support/psd_canvas_layers.py' '" + path +
                          "' " + std::to_string(width) + " " + std::to_string(height) + (cut ? " --cut" : "");
    for (const std::string& layer : layers) command += " " + layer;
    std::string out;
    const int status = run_command(command, &out);
    if (status != 0) std::fprintf(stderr, "psd_canvas_layers.py: %s\n", out.c_str());
    return status == 0;
}

int scanimage_reads_into(const std::string& sane_config, const std::string& pnm, std::string* out) {
    const std::string scan = "SANE_CONFIG_DIR='" + sane_config + "' timeout -s KILL 30 scanimage --format=pnm -o '" +
                             pnm + "'";
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = run_command(scan, out);
    return status;
}

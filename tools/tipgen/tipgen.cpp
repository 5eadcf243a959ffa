// tipgen: the tips of the stock tree.
//   tipgen textured FOLDER   writes the tip archives FOLDER/<prefix>.zzi and .zzd of the textured
//                            tips: tone tables, tip sets (the clone brush's whole soft round set)
//                            and the watercolour, bristle and calligraphy series
//   tipgen cust FOLDER       writes the bitmap tip sets FOLDER/NNN-SS.bmp
// Tone tables and grid tip sets come from the program's own generators with a fixed seed; the
// series and the bitmap tips are drawn (tools/tipgen/tip_art.cpp).
#include "image/codecs/dib_block.h"
#include "image/codecs/dib_bmp.h"
#include "image/codecs/pack_archive.h"
#include "image/dib_core.h"
#include "paint/tips/tex_tip_set.h"
#include "platform/crt_random.h"
#include "tools/tipgen/tip_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "tipgen: %s\n", message.c_str());
    return 1;
}

// An 8-bit grey picture of w x h bytes given top-down.
dib* grey_picture(int w, int h, const uint8_t* bytes) {
    dib* d = dib_create(w, h, false, 0);
    if (!d) return nullptr;
    for (int y = 0; y < h; ++y) std::memcpy(dib_pixel_ptr(d, 0, y), bytes + size_t(y) * w, size_t(w));
    return d;
}

// A picture archive being written: pictures go into "<base>.zzd" as tagged bitmap blocks, and
// the index "<base>.zzi" is written at the end.
class archive_writer {
public:
    explicit archive_writer(const std::string& base) : base_(base), data_(std::fopen((base + ".zzd").c_str(), "wb")) {}
    ~archive_writer() {
        if (data_) std::fclose(data_);
    }
    bool add(const char* name, const dib* picture) {
        if (!data_ || !picture || names_.size() >= size_t(PACK_MAX_ENTRIES) || std::strlen(name) >= PACK_NAME_BYTES)
            return false;
        const long offset = std::ftell(data_);
        const size_t written = dib_block_write(picture, data_);
        if (!written || offset < 0) return false;
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names_.push_back(lower);
        sizes_.push_back(static_cast<int32_t>(written));
        offsets_.push_back(static_cast<int32_t>(offset));
        return true;
    }
    bool finish() {
        if (!data_) return false;
        const bool data_ok = std::fclose(data_) == 0;
        data_ = nullptr;
        std::vector<uint8_t> index(PACK_INDEX_BYTES, 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) index[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        index[0] = PACK_INDEX_MAGIC & 0xFF;
        index[1] = PACK_INDEX_MAGIC >> 8;
        put32(4, static_cast<uint32_t>(names_.size()));
        for (size_t i = 0; i < names_.size(); ++i) {
            const size_t e = 8 + i * PACK_ENTRY_BYTES;
            std::memcpy(&index[e], names_[i].c_str(), names_[i].size());
            put32(e + 64, 1);
            put32(e + 68, static_cast<uint32_t>(sizes_[i]));
            put32(e + 72, static_cast<uint32_t>(offsets_[i]));
        }
        FILE* f = std::fopen((base_ + ".zzi").c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(index.data(), 1, index.size(), f) == index.size();
        return std::fclose(f) == 0 && ok && data_ok;
    }

private:
    std::string base_;
    FILE* data_;
    std::vector<std::string> names_;
    std::vector<int32_t> sizes_, offsets_;
};

bool add_grey(archive_writer& archive, const std::string& name, int w, int h, const uint8_t* bytes) {
    dib* picture = grey_picture(w, h, bytes);
    const bool ok = picture && archive.add(name.c_str(), picture);
    dib_free(picture);
    return ok;
}

// The tone table of a grid kind, from its own generator.
bool add_tone(archive_writer& archive, int kind) {
    tex_tip_set set;
    if (!tex_tip_set_alloc(&set, TEX_MODE_GRID, 1)) return false;
    crt_srand(static_cast<uint32_t>(1000 + kind));
    tex_tone_build(&set, kind);
    const bool ok = add_grey(archive, std::string(tex_kind_prefix(kind)) + "$pre.bmp", TEX_TONE_SIDE, TEX_TONE_SIDE,
                             set.tone);
    tex_tip_set_free(&set);
    return ok;
}

// A grid kind's tip-set picture for tip size t: the 100 variants as a 10 x 10 grid. The clone
// brush's soft round tips are lifted to a solid core, so that the middle of a clone stroke
// copies its source exactly and only the rim blends.
bool add_grid_tips(archive_writer& archive, int kind, int t) {
    tex_tip_set set;
    if (!tex_tip_set_alloc(&set, TEX_MODE_GRID, t)) return false;
    crt_srand(static_cast<uint32_t>(2000 + kind * 100 + t));
    bool ok = tex_tips_generate(&set, kind, "") != 0;
    std::vector<uint8_t> grid(size_t(10 * t) * (10 * t));
    for (int v = 0; ok && v < TEX_MAX_TIPS; ++v)
        for (int y = 0; y < t; ++y)
            for (int x = 0; x < t; ++x) {
                int b = set.tips[v][y * t + x];
                if (kind == TEX_KIND_CLONE) b = std::min(255, b * 8 / 5);
                grid[size_t((v / 10) * t + y) * (10 * t) + (v % 10) * t + x] = static_cast<uint8_t>(b);
            }
    tex_tip_set_free(&set);
    return ok && add_grey(archive, std::string(tex_kind_prefix(kind)) + "$" + std::to_string(t) + ".bmp", 10 * t,
                          10 * t, grid.data());
}

struct textured_archive {
    int kind;
    int grid_from, grid_to; // tip sizes of stored grid sets (0: none)
    int series_to;          // largest even size of stored series tips (0: none)
};

// What each archive holds. Grid kinds keep their tone table; grid sets are stored from tip size
// 12 to the kind's largest (the clone brush's from 2, as it never generates); kind 4's large
// sets are left to the generator. Series run over every even size the kind can ask for.
const textured_archive archives[] = {
    {1, 12, 16, 0}, {2, 12, 12, 0}, {4, 0, 0, 0},  {7, 12, 24, 0}, {8, 12, 16, 0},
    {9, 12, 12, 0}, {13, 2, 48, 0}, {5, 0, 0, 36}, {6, 0, 0, 80},  {11, 0, 0, 64},
};

int textured(const std::string& folder) {
    for (const textured_archive& a : archives) {
        const tex_kind_info* k = tex_kind(a.kind);
        archive_writer archive(folder + "/" + k->prefix);
        bool ok = true;
        if (k->mode == TEX_MODE_GRID) ok = add_tone(archive, a.kind);
        for (int t = a.grid_from; ok && a.grid_from > 0 && t <= a.grid_to; t += 2)
            ok = add_grid_tips(archive, a.kind, t);
        for (int s = 2; ok && s <= a.series_to; s += 2) {
            const std::vector<uint8_t> tip = draw_series_tip(k->prefix, s);
            ok = add_grey(archive, std::string(k->prefix) + std::to_string(s) + ".bmp", s, s, tip.data());
        }
        if (!ok || !archive.finish())
            return fail(std::string("cannot write the tip archive ") + folder + "/" + k->prefix);
    }
    return 0;
}

int cust(const std::string& folder) {
    for (int set = 0; set < CUST_SET_COUNT; ++set)
        for (int step = 0; step < CUST_STEP_COUNT; ++step) {
            const int side = cust_step_side(step);
            const std::vector<uint8_t> tip = draw_cust_tip(set, side);
            char name[32];
            std::snprintf(name, sizeof name, "/%03d-%02d.bmp", set, step);
            dib* picture = grey_picture(side, side, tip.data());
            const int ok = picture && dib_save_bmp((folder + name).c_str(), picture);
            dib_free(picture);
            if (!ok) return fail("cannot write " + folder + name);
        }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "textured") == 0) return textured(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "cust") == 0) return cust(argv[2]);
    return fail("usage: tipgen textured FOLDER | tipgen cust FOLDER");
}

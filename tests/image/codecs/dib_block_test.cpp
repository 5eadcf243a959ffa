/*
 * Checks the reader and writer of picture blocks, the zlib wrappers, the picture archives and
 * moxtool's block and archive commands. A block starts with a 16-bit tag that picks its form:
 * 0xFFFF runs, 0xFFFE raw, 0xFFFD LZARI, 0xFFFC zlib or stored. The tests build blocks and
 * archives in memory, pass them through temporary files because the reader takes a FILE, and
 * compare whole dibs, header included. Valid input has to come back unchanged and broken input has
 * to be refused, while randomly damaged copies may do either as long as a picture that is read is
 * valid.
 */
#include "image/codecs/dib_block.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/lzari.h"
#include "image/codecs/pack_archive.h"
#include "image/dib_core.h"
#include "tests/image/codecs/codec_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct dib_deleter {
    void operator()(void* p) const { dib_free(p); }
};
using dib_ptr = std::unique_ptr<dib, dib_deleter>;

// The bytes of the whole dib in memory, header, palette and pixels, so comparing two of these
// strings also catches a wrong size or colour table.
std::string dib_bytes(const dib* d) { return std::string(reinterpret_cast<const char*>(d), dib_total_size(d)); }

dib_ptr noise_picture(int w, int h, bool colour, uint32_t seed) {
    dib_ptr d(dib_create(w, h, colour, 0));
    auto noise = random_bytes(size_t(w) * h * 3, seed);
    size_t k = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < (colour ? 3 : 1); c++) dib_pixel_ptr(d.get(), x, y)[c] = noise[k++];
    return d;
}

// Reads one block from bytes held in memory; the number of bytes it consumed goes to *used.
dib_ptr read_block(const std::string& bytes, long* used = nullptr) {
    temp_folder dir;
    write_file(dir.file("b"), bytes);
    FILE* f = std::fopen(dir.file("b").c_str(), "rb");
    dib_ptr d(dib_block_read(f));
    // The file starts at the block, so the position after the read is the number of bytes taken.
    // It has to be asked for before the file is closed.
    if (used) *used = std::ftell(f);
    std::fclose(f);
    return d;
}

std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string write_block(const dib* d) {
    temp_folder dir;
    FILE* f = std::fopen(dir.file("b").c_str(), "wb");
    size_t n = dib_block_write(d, f);
    // Closing first pushes out what stdio still buffers; only then does the file hold the whole
    // block, and its length can be checked against the returned count.
    std::fclose(f);
    std::string bytes = read_file(dir.file("b"));
    EXPECT_EQ(n, bytes.size());
    return bytes;
}

// Covers both outcomes of the zlib form. The block is the tag, the unpacked size at 2, the packed
// size at 6 and the data at 10; a packed size equal to the unpacked one marks data that was stored
// as it was.
TEST(DibBlock, WrittenBlocksReadBackAndInflateWithPython) {
    dib_ptr uniform(dib_create(640, 480, true, RGB(10, 200, 30)));
    dib_ptr grey(dib_create(33, 17, false, 0x80));
    for (int x = 0; x < 33; x++) dib_pixel_ptr(grey.get(), x, 5)[0] = BYTE(x * 7);
    BYTE palette[16 * 3];
    for (int i = 0; i < 48; i++) palette[i] = BYTE(i * 5);
    dib_ptr paletted(dib_create_paletted(16, 21, 9, palette));
    struct named {
        const char* name;
        const dib* picture;
        bool stored;
    } cases[] = {
        {"small noise is stored", nullptr, true},
        {"uniform 640x480 packs", uniform.get(), false},
        {"8-bit grey", grey.get(), false},
        {"16-colour paletted", paletted.get(), false},
    };
    dib_ptr noise = noise_picture(16, 16, true, 3);
    cases[0].picture = noise.get();

    temp_folder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = write_block(c.picture);
        const size_t size = dib_total_size(c.picture);
        ASSERT_GE(block.size(), 10u);
        EXPECT_EQ(block.substr(0, 2), "\xFC\xFF");
        EXPECT_EQ(block.substr(2, 4), le32(uint32_t(size)));
        uint32_t packed = load_le32(reinterpret_cast<const uint8_t*>(block.data()) + 6);
        EXPECT_EQ(block.size(), packed + 10u);
        if (c.stored) {
            EXPECT_EQ(packed, size);
            EXPECT_EQ(block.substr(10), dib_bytes(c.picture));
        } else {
            EXPECT_LT(packed, size);
            // An outside inflater gives back the picture's own bytes.
            write_file(dir.file("block"), block);
            write_file(dir.file("expected"), dib_bytes(c.picture));
            // The script skips the 10 header bytes, inflates the rest and exits with 0 only when
            // the result equals the expected file, so the exit code carries the whole comparison.
            std::string script = "import zlib,sys; d=open(sys.argv[1],'rb').read(); "
                                 "sys.exit(0 if zlib.decompress(d[10:])==open(sys.argv[2],'rb').read() else 1)";
            EXPECT_EQ(run_command(python() + " -c " + shell_quoted(script) + " " + dir.file("block") + " " +
                                  dir.file("expected")),
                      0);
        }
        long used = 0;
        dib_ptr back = read_block(block + "trailing", &used);
        ASSERT_TRUE(back);
        EXPECT_EQ(used, long(block.size()));
        EXPECT_EQ(dib_bytes(back.get()), dib_bytes(c.picture));
    }
}

// The blocks are put together by hand instead of by the writer. A run block holds the tag, 0 for
// 8-bit or 1 for 24-bit, width, height, then runs of row, start, length and colour. A row of
// 0xFFFF ends them and is followed by the number of runs, which has to agree.
TEST(DibBlock, ReadsEveryTaggedForm) {
    dib_ptr picture = noise_picture(5, 3, true, 4);
    const std::string bytes = dib_bytes(picture.get());

    LZARI coder;
    uint8_t* packed = nullptr;
    size_t packed_size = 0;
    ASSERT_EQ(coder.encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &packed, &packed_size), 1);
    const std::string lzari(reinterpret_cast<char*>(packed), packed_size);

    // Runs: an 8-bit 4x3 picture: row 0 "1 1 1 0", row 2 "0 9 9 9", row 1 untouched.
    const std::string runs8 = le16(0xFFFF) + le32(0) + le32(4) + le32(3) + le16(0) + le16(0) + le16(3) + "\x01" +
                              le16(2) + le16(1) + le16(3) + "\x09" + le16(0xFFFF) + le32(2);
    // 24-bit runs with a run that sticks out of its row: it stops at the row's end.
    const std::string runs24 = le16(0xFFFF) + le32(1) + le32(3) + le32(2) + le16(1) + le16(1) + le16(60000) +
                               std::string("\x10\x20\x30", 3) + le16(0xFFFF) + le32(1);

    struct named {
        const char* name;
        std::string block;
        std::string expected; // bytes of the dib read
    } cases[] = {
        {"raw", le16(0xFFFE) + le32(uint32_t(bytes.size())) + bytes, bytes},
        {"lzari", le16(0xFFFD) + le32(uint32_t(lzari.size())) + lzari, bytes},
        {"stored zlib", le16(0xFFFC) + le32(uint32_t(bytes.size())) + le32(uint32_t(bytes.size())) + bytes, bytes},
        {"runs 8-bit", runs8, ""},
        {"runs 24-bit", runs24, ""},
    };
    {
        dib_ptr expected(dib_create(4, 3, false, 0));
        for (int x = 0; x < 3; x++) dib_pixel_ptr(expected.get(), x, 0)[0] = 1;
        for (int x = 1; x < 4; x++) dib_pixel_ptr(expected.get(), x, 2)[0] = 9;
        cases[3].expected = dib_bytes(expected.get());
        // The run starts at column 1 of a picture 3 wide, so of its 60000 pixels only columns 1
        // and 2 of row 1 are drawn.
        dib_ptr expected24(dib_create(3, 2, true, 0));
        for (int x = 1; x < 3; x++) std::memcpy(dib_pixel_ptr(expected24.get(), x, 1), "\x10\x20\x30", 3);
        cases[4].expected = dib_bytes(expected24.get());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long used = 0;
        dib_ptr back = read_block(c.block + "tail", &used);
        ASSERT_TRUE(back);
        EXPECT_EQ(used, long(c.block.size()));
        EXPECT_EQ(dib_bytes(back.get()), c.expected);
    }
}

TEST(DibBlock, RefusesBlocksThatDoNotCheckOut) {
    dib_ptr picture = noise_picture(5, 3, true, 4);
    const std::string bytes = dib_bytes(picture.get());
    std::string wrong_header = bytes;
    // Byte 4 is the low byte of the width in the dib header. Rows are padded to 4 bytes, so three
    // rows of 5 pixels take 3 x 16 = 48 bytes and three rows of 6 would take 3 x 20 = 60.
    wrong_header[4] = 6; // width 6 no longer matches the length
    // A gradient, so that a damaged stream cannot decode to the same bytes by chance.
    dib_ptr gradient(dib_create(200, 200, true, 0));
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) dib_pixel_ptr(gradient.get(), x, y)[1] = BYTE(x + y);
    std::string zlib_block = write_block(gradient.get());
    std::string damaged_zlib = zlib_block;
    damaged_zlib[zlib_block.size() / 2] ^= 0x55;
    std::string lying_zlib = zlib_block;
    lying_zlib.replace(2, 4, le32(0x40000000)); // a gigabyte from a few hundred bytes
    // A zlib stream ends with a 4-byte Adler-32 checksum, and the 3 missing bytes belong to it.
    // The pixels could still be inflated in full, but the block has to be refused all the same.
    std::string short_zlib = zlib_block.substr(0, zlib_block.size() - 3);
    // Head of an 8-bit picture of 4 x 3. On it, start 4 and row 3 are the first values out of
    // range, and the wrong count is 2 for a single run.
    const std::string runs_head = le16(0xFFFF) + le32(0) + le32(4) + le32(3);

    struct named {
        const char* name;
        std::string block;
        long consumed; // bytes the reader may have taken, -1 when it does not matter
    } cases[] = {
        {"tag 0", le16(0) + bytes, 2},
        {"tag -5", le16(0xFFFB) + bytes, 2},
        {"empty file", "", -1},
        {"raw size a byte long", le16(0xFFFE) + le32(uint32_t(bytes.size() + 1)) + bytes + "x", -1},
        {"raw header does not match", le16(0xFFFE) + le32(uint32_t(bytes.size())) + wrong_header, -1},
        {"raw size far beyond the file", le16(0xFFFE) + le32(0x7FFFFFFF) + bytes, -1},
        {"raw negative size", le16(0xFFFE) + le32(0xFFFFFFF0u) + bytes, -1},
        {"lzari beyond the file", le16(0xFFFD) + le32(0x7FFFFFFF) + "abcd", -1},
        {"damaged zlib", damaged_zlib, -1},
        {"zlib claims a gigabyte", lying_zlib, -1},
        {"zlib cut short", short_zlib, -1},
        {"zlib packed size beyond the file", zlib_block.substr(0, 6) + le32(0x7FFFFFF0) + zlib_block.substr(10), -1},
        {"runs count wrong", runs_head + le16(0) + le16(0) + le16(1) + "\x05" + le16(0xFFFF) + le32(2), -1},
        {"run start past the row", runs_head + le16(0) + le16(4) + le16(1) + "\x05" + le16(0xFFFF) + le32(1), -1},
        {"run row past the picture", runs_head + le16(3) + le16(0) + le16(1) + "\x05" + le16(0xFFFF) + le32(1), -1},
        {"runs without end mark", runs_head + le16(0) + le16(0) + le16(1) + "\x05", -1},
        {"runs picture too wide", le16(0xFFFF) + le32(0) + le32(40000) + le32(1) + le16(0xFFFF) + le32(0), -1},
        {"runs picture too large", le16(0xFFFF) + le32(1) + le32(30000) + le32(30000) + le16(0xFFFF) + le32(0), -1},
        {"runs negative height", le16(0xFFFF) + le32(0) + le32(4) + le32(0xFFFFFFFFu) + le16(0xFFFF) + le32(0), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted memory has to be back at its old level after each refusal, so a reader that
        // gives up halfway must free what it had allocated until then.
        int64_t before = mem_live_bytes();
        long used = 0;
        EXPECT_FALSE(read_block(c.block, &used));
        if (c.consumed >= 0) {
            EXPECT_EQ(used, c.consumed);
        }
        EXPECT_EQ(mem_live_bytes(), before);
    }
    EXPECT_EQ(dib_block_read(nullptr), nullptr);
    EXPECT_EQ(dib_block_write(nullptr, stdout), 0u);
}

TEST(DibBlock, WriteFailureIsReported) {
    dib_ptr picture = noise_picture(64, 64, true, 5);
    // /dev/full accepts the open and fails every write for lack of space. Where the system has no
    // such device the test is skipped.
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    // Without a buffer each write reaches the device at once; otherwise the error could stay
    // hidden until fclose, after the count was returned.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(dib_block_write(picture.get(), full), 0u);
    std::fclose(full);
}

TEST(DibBlock, ZlibWrappers) {
    const std::string text(5000, 'q');
    size_t packed_size = 0;
    void* packed = zlib_pack_or_store(text.data(), text.size(), &packed_size);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed_size, 100u);
    // The expected size comes first and has to match exactly: 5001 and 4999 for these 5000 bytes
    // both give null below.
    void* back = zlib_unpack_to_size(text.size(), packed_size, packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::memcmp(back, text.data(), text.size()), 0);
    mem_free_counted(back);
    // A wrong size or damaged data fails instead of handing back zeros.
    EXPECT_EQ(zlib_unpack_to_size(text.size() + 1, packed_size, packed), nullptr);
    EXPECT_EQ(zlib_unpack_to_size(text.size() - 1, packed_size, packed), nullptr);
    static_cast<uint8_t*>(packed)[packed_size / 2] ^= 0xFF;
    EXPECT_EQ(zlib_unpack_to_size(text.size(), packed_size, packed), nullptr);
    mem_free_counted(packed);

    auto noise = random_bytes(300, 6);
    packed = zlib_pack_or_store(noise.data(), noise.size(), &packed_size);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed_size, noise.size());
    EXPECT_EQ(std::memcmp(packed, noise.data(), noise.size()), 0);
    mem_free_counted(packed);
    EXPECT_EQ(zlib_pack_or_store(nullptr, 10, &packed_size), nullptr);
    EXPECT_EQ(packed_size, 0u);

    // The one-shot coders: output too small, and a buffer that fills before the stream ends.
    uint8_t out[64];
    // out_size is the room on the way in and the length used on the way out, so it is set again
    // before the second call: 4 bytes are too few, 64 are enough.
    size_t out_size = 4;
    EXPECT_NE(zlib_compress_buffer(text.data(), text.size(), out, &out_size), 0);
    out_size = sizeof out;
    ASSERT_EQ(zlib_compress_buffer(text.data(), text.size(), out, &out_size), 0);
    std::string big(6000, 0);
    // The stream holds 5000 bytes but there is room for only 100. That counts as success with the
    // buffer full, unlike zlib_unpack_to_size, which insists on the exact size.
    size_t big_size = 100;
    EXPECT_EQ(zlib_uncompress_buffer(out, out_size, big.data(), &big_size), 0);
    EXPECT_EQ(big_size, 100u);
    EXPECT_EQ(zlib_uncompress_buffer(out, 0, big.data(), &big_size), -1);
}

// Damaged copies of every form either fail or give a sound picture.
TEST(DibBlock, DamagedBlocksFailOrReadAsValidPictures) {
    dib_ptr picture = noise_picture(23, 11, true, 8);
    for (int y = 0; y < 11; y++) std::memset(dib_pixel_ptr(picture.get(), 0, y), 0x40, 30);
    const std::string bytes = dib_bytes(picture.get());
    LZARI coder;
    uint8_t* packed = nullptr;
    size_t packed_size = 0;
    ASSERT_EQ(coder.encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &packed, &packed_size), 1);
    std::string runs = le16(0xFFFF) + le32(1) + le32(50) + le32(40);
    // Run i lies on row i from column i to i + 9, a diagonal band. The last one ends at column 48
    // and still fits the width of 50.
    for (int i = 0; i < 40; i++) runs += le16(uint16_t(i)) + le16(uint16_t(i)) + le16(10) + "abc";
    runs += le16(0xFFFF) + le32(40);
    dib_ptr big(dib_create(120, 80, true, RGB(1, 2, 3)));
    const std::string forms[] = {
        write_block(picture.get()),
        write_block(big.get()),
        le16(0xFFFE) + le32(uint32_t(bytes.size())) + bytes,
        le16(0xFFFD) + le32(uint32_t(packed_size)) + std::string(reinterpret_cast<char*>(packed), packed_size),
        runs,
    };
    temp_folder dir;
    int read_ok = 0, refused = 0;
    uint32_t seed = 1;
    for (const auto& form : forms) {
        // Each of the five forms gives 200 copies, 1000 in all, with another seed for each form.
        // Copies whose index is divisible by 3 are cut short, 67 per form, and the others have a
        // few bytes changed.
        for (const auto& copy : damaged_copies(bytes_of(form), 200, seed++)) {
            write_file(dir.file("b"), string_of(copy));
            FILE* f = std::fopen(dir.file("b").c_str(), "rb");
            dib_ptr d(dib_block_read(f));
            std::fclose(f);
            // Success is allowed because some damage cannot be noticed: a changed pixel in a raw
            // block is simply another colour. What counts is that the dib returned is consistent.
            if (d) {
                read_ok++;
                ASSERT_TRUE(dib_is_valid(d.get()));
                ASSERT_GT(dib_total_size(d.get()), 40u);
            } else {
                refused++;
            }
        }
    }
    EXPECT_GT(refused, 300);
    EXPECT_GT(read_ok, 50);
}

// ---- picture archives ----------------------------------------------------------------------

struct archive_entry {
    // The name goes into a field of 64 bytes filled up with zeros, so it has to be shorter than
    // that to stay terminated.
    std::string name;
    int packed;
    std::string data;
    // -1 keeps the true value; anything from 0 up is written into the record instead, which makes
    // an index that disagrees with its data.
    int size_override = -1;
    int offset_override = -1;
};

// Writes "<base>.zzi" and "<base>.zzd" with the entries' data one after another.
void write_archive(const std::string& base, const std::vector<archive_entry>& entries, int magic = 9733,
                   int count_override = -1) {
    // The index has a fixed size: 8 bytes of head and 100 records of 76 bytes, 8 + 7600 = 7608.
    // Unused records stay zero.
    std::string index(7608, '\0');
    index[0] = char(magic & 0xFF);
    index[1] = char(magic >> 8);
    int count = count_override >= 0 ? count_override : int(entries.size());
    index.replace(4, 4, le32(uint32_t(count)));
    std::string data = "HEAD";
    for (size_t i = 0; i < entries.size() && i < 100; i++) {
        const auto& e = entries[i];
        std::string record(76, '\0');
        // Replaces as many characters as it writes, so the record keeps its 76 bytes: name at 0,
        // packed flag at 64, size at 68, offset at 72.
        record.replace(0, e.name.size(), e.name);
        record.replace(64, 4, le32(uint32_t(e.packed)));
        record.replace(68, 4, le32(uint32_t(e.size_override >= 0 ? e.size_override : int(e.data.size()))));
        // The offset is the length of the data so far, so it has to be taken before the entry's
        // own data is appended.
        record.replace(72, 4, le32(uint32_t(e.offset_override >= 0 ? e.offset_override : int(data.size()))));
        index.replace(8 + 76 * i, 76, record);
        data += e.data;
    }
    write_file(base + ".zzi", index);
    write_file(base + ".zzd", data);
}

TEST(PackArchive, LooksUpNamesAndReadsTheirData) {
    temp_folder dir;
    const std::string base = dir.file("tips");
    dib_ptr picture = noise_picture(9, 7, false, 10);
    std::vector<archive_entry> entries = {
        {"first.bmp", 0, std::string(100, 'a')},
        {"tip1.bmp", 1, write_block(picture.get())},
        {"empty.bmp", 0, ""},
        {"plain.bin", 0, "0123456789"},
        {"beyond.bin", 0, "xyz", 5000},
        {"badoffset.bin", 0, "xyz", -1, 0x7FFFFFF0},
        {"damaged.bmp", 1, "\xFC\xFF\x01\x02"},
    };
    write_archive(base, entries);

    // Names match without regard to case but in full, so tip1 does not find tip1.bmp. An entry
    // without data counts as not found, and so do the entries whose size or offset leads out of
    // the data file.
    struct lookup {
        const char* name;
        bool found;
        size_t size;
        std::string data; // for plain entries
    } cases[] = {
        {"Tip1.BMP", true, entries[1].data.size(), ""},
        {"tip1.bmp", true, entries[1].data.size(), ""},
        {"FIRST.bmp", true, 100, std::string(100, 'a')},
        {"plain.bin", true, 10, "0123456789"},
        {"empty.bmp", false, 0, ""},
        {"missing.bmp", false, 0, ""},
        {"tip1", false, 0, ""},
        {"beyond.bin", false, 5000, ""},
        {"badoffset.bin", false, 3, ""},
        {"damaged.bmp", false, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t size = 123;
        void* result = pack_load_picture(c.name, base.c_str(), &size);
        EXPECT_EQ(result != nullptr, c.found);
        // The size is compared for found entries only. For a packed picture it is the length of
        // the block in the archive, not that of the dib returned.
        if (c.found) {
            EXPECT_EQ(size, c.size);
        }
        if (result && !c.data.empty()) {
            EXPECT_EQ(std::string(static_cast<char*>(result), c.data.size()), c.data);
        }
        if (result && c.data.empty()) {
            EXPECT_EQ(dib_bytes(static_cast<dib*>(result)), dib_bytes(picture.get()));
        }
        dib_free(result);
    }

    // A wrong magic hides every entry; a count beyond 100 reads as 100.
    write_archive(base, entries, 9734);
    EXPECT_EQ(pack_load_picture("first.bmp", base.c_str(), nullptr), nullptr);
    write_archive(base, entries, 9733, 100000);
    void* first = pack_load_picture("first.bmp", base.c_str(), nullptr);
    EXPECT_TRUE(first);
    dib_free(first);
    EXPECT_EQ(pack_load_picture("first.bmp", dir.file("none").c_str(), nullptr), nullptr);
}

TEST(PackArchive, DamagedIndexAndDataNeverCrash) {
    temp_folder dir;
    const std::string base = dir.file("pics");
    dib_ptr picture = noise_picture(12, 12, true, 11);
    write_archive(base, {{"a.bmp", 1, write_block(picture.get())}, {"b.bin", 0, std::string(300, 'b')}});
    const auto index = bytes_of(read_file(base + ".zzi"));
    const auto data = bytes_of(read_file(base + ".zzd"));
    auto index_copies = damaged_copies(index, 150, 21);
    auto data_copies = damaged_copies(data, 150, 22);
    for (size_t i = 0; i < index_copies.size(); i++) {
        write_file(base + ".zzi", string_of(index_copies[i]));
        write_file(base + ".zzd", string_of(data_copies[i]));
        for (const char* name : {"a.bmp", "b.bin"}) {
            size_t size = 0;
            void* result = pack_load_picture(name, base.c_str(), &size);
            if (result && name[0] == 'a') {
                EXPECT_TRUE(dib_is_valid(static_cast<dib*>(result)));
            }
            dib_free(result);
        }
    }
}

// ---- moxtool block and archive --------------------------------------------------------------

TEST(BlockTool, PacksAndUnpacksPictures) {
    temp_folder dir;
    rgba_image image = make_rgba(33, 21);
    auto noise = random_bytes(33 * 21, 30);
    for (int y = 0; y < 21; y++)
        for (int x = 0; x < 33; x++) {
            uint8_t* p = image.at(x, y);
            // One noise byte per pixel goes into green. Red reaches 32 x 7 = 224 and blue 20 x 11
            // = 220, so neither wraps. Alpha keeps the 255 from make_rgba, as the PPM cannot carry
            // it.
            p[0] = uint8_t(x * 7), p[1] = noise[size_t(y) * 33 + x], p[2] = uint8_t(y * 11);
        }
    write_ppm(dir.file("in.ppm"), image);
    ASSERT_EQ(run_command("convert " + dir.file("in.ppm") + " PNG24:" + dir.file("in.png")), 0);
    const std::string tool = moxtool_path();
    ASSERT_EQ(run_command(tool + " block pack " + dir.file("in.png") + " " + dir.file("b.blk")), 0);
    const std::string block = read_file(dir.file("b.blk"));
    ASSERT_GT(block.size(), 10u);
    EXPECT_EQ(block.substr(0, 2), "\xFC\xFF");
    ASSERT_EQ(run_command(tool + " block unpack " + dir.file("b.blk") + " " + dir.file("out.png")), 0);
    // 0 means the same size and the same pixels. A size mismatch gives -1 and a failed decoding an
    // empty image, so neither can pass for success.
    EXPECT_EQ(rgba_differences(magick_read(dir.file("out.png"), dir.file("raw")), image), 0);

    // An 8-bit run-length block comes out through its grey levels.
    const std::string runs = le16(0xFFFF) + le32(0) + le32(3) + le32(2) + le16(1) + le16(0) + le16(3) + "\x80" +
                             le16(0xFFFF) + le32(1);
    write_file(dir.file("runs.blk"), runs);
    ASSERT_EQ(run_command(tool + " block unpack " + dir.file("runs.blk") + " " + dir.file("runs.png")), 0);
    rgba_image grey = magick_read(dir.file("runs.png"), dir.file("raw"));
    ASSERT_EQ(grey.width, 3);
    // The only run covers row 1 from column 0 to 2 with 0x80, so row 0 keeps the background 0.
    EXPECT_EQ(grey.at(2, 1)[0], 0x80);
    EXPECT_EQ(grey.at(2, 0)[0], 0);

    // A damaged block is refused with a message and the output stays as it was.
    write_file(dir.file("bad.blk"), block.substr(0, block.size() / 2));
    write_file(dir.file("keep.png"), "old");
    std::string out;
    EXPECT_NE(run_command(tool + " block unpack " + dir.file("bad.blk") + " " + dir.file("keep.png"), &out), 0);
    EXPECT_NE(out.find("moxtool:"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("keep.png")), "old");
}

TEST(ArchiveTool, ListsAndGetsEntries) {
    temp_folder dir;
    const std::string base = dir.file("tips");
    dib_ptr picture = noise_picture(9, 7, true, 31);
    write_archive(base, {{"tip1.bmp", 1, write_block(picture.get())}, {"notes.txt", 0, "plain bytes"}});
    const std::string tool = moxtool_path();
    std::string out;
    ASSERT_EQ(run_command(tool + " archive list " + base, &out), 0);
    // A line is name, packed flag, size and offset. The first offset is 4, behind HEAD, and the
    // second is 4 plus the length of the first block; notes.txt has 11 bytes.
    EXPECT_EQ(out, "tip1.bmp 1 " + std::to_string(write_block(picture.get()).size()) + " 4\nnotes.txt 0 11 " +
                       std::to_string(4 + write_block(picture.get()).size()) + "\n");
    ASSERT_EQ(run_command(tool + " archive get " + base + " NOTES.TXT " + dir.file("n.txt")), 0);
    EXPECT_EQ(read_file(dir.file("n.txt")), "plain bytes");
    ASSERT_EQ(run_command(tool + " archive get " + base + " Tip1.bmp " + dir.file("t.png")), 0);
    EXPECT_EQ(rgba_differences(magick_read(dir.file("t.png"), dir.file("raw")), rgba_of(picture.get())), 0);
    // Three refusals: a name that is not in the archive, an archive that does not exist, and a
    // picture asked for as .jpg although the entry itself can be read.
    for (const std::string& args :
         {" archive get " + base + " missing.bmp " + dir.file("m.png"), " archive list " + dir.file("none"),
          " archive get " + base + " tip1.bmp " + dir.file("t.jpg")}) {
        EXPECT_NE(run_command(tool + args, &out), 0) << args;
        EXPECT_NE(out.find("moxtool:"), std::string::npos);
    }
}

} // namespace

#include "image/codecs/lzari.h"

#include "image/dib_core.h"
#include "tests/image/codecs/codec_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<uint8_t> pack(const std::vector<uint8_t>& in) {
    LZARI coder;
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(coder.encode(in.data(), in.size(), &out, &size), 1);
    return out ? std::vector<uint8_t>(out, out + size) : std::vector<uint8_t>();
}

// Unpacks; false when the coder refuses the stream.
bool unpack(const std::vector<uint8_t>& in, std::vector<uint8_t>* result) {
    LZARI coder;
    uint8_t* out = nullptr;
    size_t size = 0;
    int ok = coder.decode(in.data(), in.size(), &out, &size);
    result->assign(out, out + size);
    EXPECT_EQ(ok != 0, out != nullptr);
    return ok != 0;
}

std::vector<uint8_t> with_length(std::vector<uint8_t> stream, uint32_t length) {
    for (int i = 0; i < 4; i++) stream[i] = static_cast<uint8_t>(length >> (8 * i));
    return stream;
}

TEST(Lzari, RoundTripsEveryKindOfInput) {
    struct named {
        std::string name;
        std::vector<uint8_t> data;
    };
    std::vector<named> cases = {
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"1000 spaces", std::vector<uint8_t>(1000, ' ')},
        {"100000 zeros", std::vector<uint8_t>(100000, 0)},
        {"every byte value", {}},
        {"noise 1", random_bytes(1, 7)},
        {"noise 59", random_bytes(59, 8)},
        {"noise 60", random_bytes(60, 9)},
        {"noise 61", random_bytes(61, 10)},
        {"noise 4096", random_bytes(4096, 11)},
        {"noise 300000", random_bytes(300000, 12)},
        {"periodic 4095", {}},
        {"periodic 4097", {}},
        {"long and skewed", {}},
    };
    for (int i = 0; i < 256 * 3; i++) cases[4].data.push_back(static_cast<uint8_t>(i));
    for (int i = 0; i < 20000; i++) cases[11].data.push_back(static_cast<uint8_t>((i % 4095) * 7));
    for (int i = 0; i < 20000; i++) cases[12].data.push_back(static_cast<uint8_t>((i % 4097) * 13));
    // Mostly one byte with sparse noise: drives the model into rescaling many times.
    auto noise = random_bytes(200000, 13);
    for (size_t i = 0; i < noise.size(); i++) cases[13].data.push_back(noise[i] < 8 ? noise[i] : 'e');

    // Every file of the test and image sources joins the table.
    for (const char* folder : {"tests", "image"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source_dir() + "/" + folder)) {
            if (!entry.is_regular_file()) continue;
            cases.push_back({entry.path().string(), bytes_of(read_file(entry.path().string()))});
        }
    }
    ASSERT_GT(cases.size(), 20u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> packed = pack(c.data);
        ASSERT_GE(packed.size(), 5u);
        EXPECT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16 | uint32_t(packed[3]) << 24, c.data.size());
        std::vector<uint8_t> back;
        ASSERT_TRUE(unpack(packed, &back));
        EXPECT_TRUE(back == c.data);
    }
}

TEST(Lzari, EmptyAndShortStreams) {
    EXPECT_EQ(pack({}), (std::vector<uint8_t>{0, 0, 0, 0}));
    std::vector<uint8_t> back;
    EXPECT_FALSE(unpack({0, 0, 0, 0}, &back));
    EXPECT_FALSE(unpack({1, 0, 0}, &back));
    EXPECT_FALSE(unpack({}, &back));
    // The ring starts full of spaces, so spaces are matches from the first byte on.
    EXPECT_LT(pack(std::vector<uint8_t>(1000, ' ')).size(), 40u);
}

TEST(Lzari, PacksEnglishTextToWellUnderHalf) {
    const std::string path = "/usr/share/common-licenses/GPL-3";
    if (!file_exists(path)) GTEST_SKIP() << "no English text at " << path;
    std::vector<uint8_t> text = bytes_of(read_file(path));
    ASSERT_GT(text.size(), 30000u);
    std::vector<uint8_t> packed = pack(text);
    EXPECT_LT(packed.size() * 100, text.size() * 42) << packed.size() << " of " << text.size();
    std::vector<uint8_t> back;
    ASSERT_TRUE(unpack(packed, &back));
    EXPECT_TRUE(back == text);
}

// The length header is trusted only as far as the bits behind it reach.
TEST(Lzari, LengthHeaderIsCheckedAgainstTheStream) {
    std::vector<uint8_t> text = bytes_of(std::string(2000, 'a') + "the quick brown fox jumps over the lazy dog");
    std::vector<uint8_t> packed = pack(text);
    std::vector<uint8_t> back;

    // One byte more than was packed still decodes from the stream's last look-ahead bits.
    ASSERT_TRUE(unpack(with_length(packed, uint32_t(text.size() + 1)), &back));
    ASSERT_EQ(back.size(), text.size() + 1);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), back.begin()));

    // Far more than the bits can carry, or than the limit allows, is refused.
    for (uint32_t length : {uint32_t(text.size() * 100), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        int64_t before = mem_live_bytes();
        EXPECT_FALSE(unpack(with_length(packed, length), &back));
        EXPECT_TRUE(back.empty());
        EXPECT_EQ(mem_live_bytes(), before);
    }
    // A stream cut in half is refused instead of padded with made-up bytes.
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
    EXPECT_FALSE(unpack(cut, &back));

    // A caller's own limit.
    LZARI coder;
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(coder.decode(packed.data(), packed.size(), &out, &size, text.size() - 1), 0);
    EXPECT_EQ(coder.decode(packed.data(), packed.size(), &out, &size, text.size()), 1);
    EXPECT_EQ(size, text.size());
}

TEST(Lzari, OneCoderServesSeveralCalls) {
    LZARI coder;
    uint8_t* out = nullptr;
    size_t size = 0;
    std::vector<uint8_t> a = random_bytes(5000, 1), b = bytes_of(std::string(3000, 'x'));
    ASSERT_EQ(coder.encode(a.data(), a.size(), &out, &size), 1);
    std::vector<uint8_t> packed_a(out, out + size);
    ASSERT_EQ(coder.encode(b.data(), b.size(), &out, &size), 1);
    std::vector<uint8_t> packed_b(out, out + size);
    EXPECT_EQ(packed_a, pack(a));
    ASSERT_EQ(coder.decode(packed_a.data(), packed_a.size(), &out, &size), 1);
    EXPECT_TRUE(std::vector<uint8_t>(out, out + size) == a);
    ASSERT_EQ(coder.decode(packed_b.data(), packed_b.size(), &out, &size), 1);
    EXPECT_TRUE(std::vector<uint8_t>(out, out + size) == b);
}

// Short inputs (under the look-ahead and around it) pack to the same bytes whatever the coder
// packed before: nothing left in its ring from an earlier call reaches the stream.
TEST(Lzari, TheSameInputAlwaysPacksToTheSameBytes) {
    LZARI first, second;
    uint8_t* out = nullptr;
    size_t size = 0;
    // What each coder packs before: a long input that fills its whole ring, different for each.
    const std::vector<uint8_t> before_first = random_bytes(9000, 100), before_second = bytes_of(std::string(9000, 'q'));
    int differing = 0;
    for (size_t length = 1; length <= 130; length++) {
        for (uint32_t seed : {3u, 4u, 5u}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, seed " << seed);
            // Two letters and spaces, so that matches abound.
            std::vector<uint8_t> input = random_bytes(length, seed);
            for (uint8_t& b : input) b = " ab"[b % 3];
            ASSERT_EQ(first.encode(before_first.data(), before_first.size(), &out, &size), 1);
            ASSERT_EQ(first.encode(input.data(), input.size(), &out, &size), 1);
            const std::vector<uint8_t> packed_first(out, out + size);
            ASSERT_EQ(second.encode(before_second.data(), before_second.size(), &out, &size), 1);
            ASSERT_EQ(second.encode(input.data(), input.size(), &out, &size), 1);
            if (std::vector<uint8_t>(out, out + size) != packed_first) differing++;
            std::vector<uint8_t> back;
            ASSERT_TRUE(unpack(packed_first, &back));
            ASSERT_EQ(back, input);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(Lzari, DamagedStreamsFailOrKeepTheirLength) {
    std::vector<uint8_t> text = bytes_of(read_file(source_dir() + "/image/codecs/lzari.cpp"));
    std::vector<uint8_t> packed = pack(text);
    int refused = 0;
    for (const auto& copy : damaged_copies(packed, 400, 99)) {
        std::vector<uint8_t> back;
        LZARI coder;
        uint8_t* out = nullptr;
        size_t size = 0;
        if (coder.decode(copy.data(), copy.size(), &out, &size)) {
            uint32_t length = copy[0] | copy[1] << 8 | copy[2] << 16 | uint32_t(copy[3]) << 24;
            EXPECT_EQ(size, length);
        } else {
            refused++;
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_GT(refused, 50);
}

TEST(Lzari, ToolPacksAndUnpacksFiles) {
    temp_folder dir;
    std::vector<uint8_t> data = random_bytes(10000, 5);
    data.insert(data.end(), 5000, 'z');
    write_file(dir.file("in.bin"), string_of(data));
    std::string tool = moxtool_path();
    ASSERT_EQ(run_command(tool + " lzari pack " + dir.file("in.bin") + " " + dir.file("packed")), 0);
    EXPECT_EQ(bytes_of(read_file(dir.file("packed"))), pack(data));
    ASSERT_EQ(run_command(tool + " lzari unpack " + dir.file("packed") + " " + dir.file("out.bin")), 0);
    EXPECT_EQ(read_file(dir.file("out.bin")), string_of(data));

    // A damaged stream leaves the existing output file alone.
    write_file(dir.file("bad"), std::string("\xff\xff\xff\x7f\x01\x02", 6));
    write_file(dir.file("keep"), "old");
    std::string output;
    EXPECT_NE(run_command(tool + " lzari unpack " + dir.file("bad") + " " + dir.file("keep"), &output), 0);
    EXPECT_NE(output.find("moxtool:"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("keep")), "old");
}

} // namespace

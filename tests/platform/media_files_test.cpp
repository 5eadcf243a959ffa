// The files sound recording writes: private temporary files that no other user can read or race,
// and RIFF chunks with their sizes written back, as python's wave module reads them.
#include "platform/devices/win_mmio.h"
#include "platform/system/private_temp.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the temporary file calls and the mmio calls against real folders, then checks what they
// leave on disk: names, permission bits and bytes. Each test gets its own temp_folder, so no files
// carry over between them. The mode helper uses lstat, so a link is judged by itself and not by
// its target, and it gives 0 for a path it cannot examine, which matches no mode expected here.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(private_temp, files_are_new_unique_and_private_in_a_folder_only_the_user_enters) {
    temp_folder t;
    const std::string folder = t.file("TEMP");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    char a[512], b[512];
    // The program's own spelling of the folder, with a trailing separator.
    ASSERT_EQ(create_private_temp_file((folder + "\\").c_str(), "{audiorec}", ".wav", a, sizeof a), 1);
    ASSERT_EQ(create_private_temp_file(folder.c_str(), "{audiorec}", ".wav", b, sizeof b), 1);
    EXPECT_NE(std::string(a), std::string(b));
    for (const char* p : {a, b}) {
        const std::string path = p;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // check. It also shows that the first call's trailing backslash became a single forward
        // slash.
        EXPECT_EQ(path.rfind(folder + "/{audiorec}", 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".wav");
        EXPECT_EQ(mode_of(path), 0600u);
        EXPECT_EQ(read_file(path), "");
    }
    // The folder was narrowed to its owner.
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(private_temp, a_folder_that_is_a_link_or_a_file_or_too_long_a_name_is_refused) {
    temp_folder t;
    ASSERT_EQ(::mkdir(t.file("real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(t.file("real").c_str(), t.file("link").c_str()), 0);
    write_file(t.file("plain"), "x");
    // Filled beforehand, so the empty string checked below proves that the refusal cleared the
    // buffer.
    char out[512] = "untouched";
    EXPECT_EQ(create_private_temp_file(t.file("link").c_str(), "s", ".wav", out, sizeof out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(create_private_temp_file(t.file("plain").c_str(), "s", ".wav", out, sizeof out), 0);
    EXPECT_EQ(create_private_temp_file(t.file("missing").c_str(), "s", ".wav", out, sizeof out), 0);
    // Too short for the folder, the name and the suffix together.
    char small[16];
    EXPECT_EQ(create_private_temp_file(t.file("real").c_str(), "s", ".wav", small, sizeof small), 0);
    EXPECT_EQ(small[0], 0);
}

TEST(private_temp, a_folder_is_made_private_only_when_it_is_the_users_own_real_folder) {
    temp_folder t;
    // The umask may cut the mode given to mkdir, so chmod sets the full 0777 afterwards.
    ASSERT_EQ(::mkdir(t.file("wide").c_str(), 0777), 0);
    ::chmod(t.file("wide").c_str(), 0777);
    ASSERT_EQ(::symlink(t.file("wide").c_str(), t.file("link").c_str()), 0);
    write_file(t.file("plain"), "x");
    EXPECT_EQ(make_folder_private((t.file("wide") + "/").c_str()), 1);
    EXPECT_EQ(mode_of(t.file("wide")), 0700u);
    ::chmod(t.file("wide").c_str(), 0755);
    // A link is refused and what it points to is left as it was.
    EXPECT_EQ(make_folder_private(t.file("link").c_str()), 0);
    // The mode was set back to 0755 first, so a change made through the link would show here as
    // 0700.
    EXPECT_EQ(mode_of(t.file("wide")), 0755u);
    EXPECT_EQ(make_folder_private(t.file("plain").c_str()), 0);
    EXPECT_EQ(make_folder_private(t.file("missing").c_str()), 0);
    EXPECT_EQ(make_folder_private(""), 0);
    EXPECT_EQ(make_folder_private(nullptr), 0);
}

TEST(mmio, chunks_get_their_sizes_and_pads_and_python_reads_the_wave) {
    temp_folder t;
    const std::string path = t.file("tone.wav");
    HMMIO f = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    ASSERT_NE(f, nullptr);
    MMCKINFO riff{}, sub{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // The RIFF chunk stays open while fmt and data are written inside it, and is ascended last so
    // that its size covers both.
    ASSERT_EQ(mmioCreateChunk(f, &riff, MMIO_CREATERIFF), 0u);
    sub.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioCreateChunk(f, &sub, 0), 0u);
    // PCM, 1 channel, 22050 Hz, 22050 bytes a second, block 1, 8 bits, extra size 0.
    const char fmt[18] = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0, 0, 0};
    ASSERT_EQ(mmioWrite(f, fmt, 18), 18);
    ASSERT_EQ(mmioAscend(f, &sub, 0), 0u);
    EXPECT_EQ(sub.cksize, 18u);
    sub.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioCreateChunk(f, &sub, 0), 0u);
    const std::string samples(1001, char(0x80)); // odd: a pad byte follows
    ASSERT_EQ(mmioWrite(f, samples.data(), LONG(samples.size())), 1001);
    ASSERT_EQ(mmioAscend(f, &sub, 0), 0u);
    ASSERT_EQ(mmioAscend(f, &riff, 0), 0u);
    ASSERT_EQ(mmioClose(f, 0), 0u);
    EXPECT_EQ(mode_of(path), 0600u);
    const std::string bytes = read_file(path);
    // 12 bytes for RIFF, its size and WAVE; 8 + 18 for fmt; 8 for the data header; 1001 samples
    // and one pad: 1048 in all.
    ASSERT_EQ(bytes.size(), 12u + 26u + 8u + 1002u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The size leaves out the first 8 bytes: 1048 - 8 = 1040, stored as 0x10 0x04, so the two low
    // bytes are enough.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8, int(bytes.size() - 8));
    std::string out;
    ASSERT_EQ(run_command("python3 -c \"import wave, sys; w = wave.open(sys.argv[1]); print(w.getnchannels(), "
                          "w.getframerate(), w.getsampwidth(), w.getnframes())\" '" +
                              path + "'",
                          &out),
              0)
        << out;
    // 1001 frames, not 1002: the data size does not count the pad byte.
    EXPECT_EQ(out, "1 22050 1 1001\n");
}

TEST(mmio, creating_never_reuses_a_name_or_follows_a_link) {
    temp_folder t;
    write_file(t.file("taken.wav"), "keep");
    // The link's target does not exist, so an open that followed it would create elsewhere.wav,
    // which the check below would find.
    ASSERT_EQ(::symlink(t.file("elsewhere.wav").c_str(), t.file("link.wav").c_str()), 0);
    EXPECT_EQ(mmioOpenA(t.file("taken.wav").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE), nullptr);
    EXPECT_EQ(mmioOpenA(t.file("link.wav").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE), nullptr);
    EXPECT_FALSE(file_exists(t.file("elsewhere.wav")));
    EXPECT_EQ(read_file(t.file("taken.wav")), "keep");
    // Reading is not offered.
    EXPECT_EQ(mmioOpenA(t.file("new.wav").c_str(), nullptr, MMIO_WRITE), nullptr);
}

} // namespace

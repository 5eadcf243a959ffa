// A picture from an internet address (menu command 101) against a local server: the temporary
// file's name comes from the address's last segment reduced to safe characters and always lies
// in the temporary folder; what arrives is opened by what its bytes are; the download is capped
// in size and time; a failure changes nothing of the open document and leaves no file behind.
#include "shell/menu/open_address.h"

#include "document/mox_file.h"
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_save.h"
#include "image/dib_core.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "tests/platform/http_test_server.h"
#include "tests/support/running_program.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace {

TEST(open_address, the_file_name_comes_from_the_last_segment_reduced_to_safe_characters) {
    struct row {
        const char* url;
        const char* name;
    };
    const std::string long_name(100, 'a');
    const row rows[] = {
        {"http://example.org/pictures/cat.png", "cat.png"},
        {"https://example.org/a/b/photo.JPG?size=large#top", "photo.JPG"},
        {"http://example.org/", "download"},
        {"http://example.org", "download"},
        {"http://example.org/?file=../../x.png", "download"},
        {"http://example.org/a/..", "download"},
        {"http://example.org/a/.", "download"},
        {"http://example.org/..%2f..%2f.bashrc", "..2f..2f.bashrc"},
        {"http://example.org/x\\..\\..\\evil.png", "evil.png"},
        {"http://example.org/a b;c$(d)`e`.png", "abcde.png"},
        {"http://example.org/\xe5\x9b\xbe.png", ".png"},
        {"http://example.org/%00%0a", "000a"},
    };
    for (const row& r : rows) {
        char out[80];
        address_file_name(r.url, out, sizeof out);
        EXPECT_STREQ(out, r.name) << r.url;
    }
    char out[80];
    address_file_name(("http://example.org/" + long_name).c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), long_name.substr(0, 64));
}

class open_address_program : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        ASSERT_EQ(env_init(nullptr, ""), 1);
        ASSERT_EQ(app_startup(), 1);
        doc = g_core.document;
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->new_document(64, 48), 1);
        doc->modified = 0;
    }
    void TearDown() override {
        app_shutdown();
        env_free();
        shell_test::TearDown();
    }
    // The files of the temporary folder made by downloads.
    std::set<std::string> fetched() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(install_tree() + "TEMP"))
            if (e.path().filename().string().rfind("{internet}", 0) == 0) names.insert(e.path().filename().string());
        return names;
    }
    std::string picture(const char* name, int w, int h) {
        dib* d = dib_create(w, h, true, RGB(200, 40, 20));
        const std::string path = folder_.file(name);
        const std::string ext = path.substr(path.size() - 3);
        bool ok = ext == "png"   ? dib_save_png(path.c_str(), d, nullptr)
                  : ext == "gif" ? dib_save_gif(d, path.c_str())
                                 : dib_save_bmp(path.c_str(), d);
        dib_free(d);
        EXPECT_TRUE(ok);
        return path;
    }

    mox_file* doc = nullptr;
};

TEST_F(open_address_program, what_arrives_is_opened_by_its_bytes) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    struct row {
        const char* what;
        std::string file;  // served
        const char* type;  // the content type the server claims
        int width, height; // 0: it must not open
        const char* kept;  // the temporary file it opened, or ""
        address_result result;
    };
    const row rows[] = {
        {"a PNG called a web page", picture("p.png", 37, 23), "text/html", 37, 23, "{internet}file.png",
         address_result::opened},
        {"a GIF called a PNG", picture("g.gif", 21, 17), "image/png", 21, 17, "{internet}file.gif",
         address_result::opened},
        {"a BMP", picture("b.bmp", 11, 9), "image/bmp", 11, 9, "{internet}file.bmp", address_result::opened},
        {"text called a PNG", folder_.file("t.txt"), "image/png", 0, 0, "", address_result::not_a_picture},
        {"a document of the program", folder_.file("d.mox"), "image/png", 0, 0, "", address_result::not_a_picture},
    };
    write_file(folder_.file("t.txt"), "no picture here");
    {
        ASSERT_EQ(doc->new_document(30, 30), 1);
        ASSERT_EQ(doc->save(folder_.file("d.mox").c_str()), 1);
        ASSERT_EQ(doc->new_document(64, 48), 1);
        doc->modified = 0;
    }
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(doc->new_document(64, 48), 1);
        doc->modified = 0;
        const std::string url = server.url("/file?p=" + r.file + "&t=" + r.type);
        EXPECT_EQ(open_picture_from_address(url.c_str()).result, r.result);
        EXPECT_EQ(doc->width(), r.width ? r.width : 64);
        EXPECT_EQ(doc->height(), r.height ? r.height : 48);
        // Opened as a new untitled document with changes; a failure leaves it as it was.
        EXPECT_EQ(doc->path[0], 0);
        EXPECT_EQ(doc->modified, r.width ? 1 : 0);
        const std::set<std::string> left = fetched();
        if (r.kept[0]) {
            EXPECT_EQ(left, std::set<std::string>{r.kept});
        } else {
            EXPECT_TRUE(left.empty());
        }
        for (const std::string& name : left) std::filesystem::remove(install_tree() + "TEMP/" + name);
    }
}

TEST_F(open_address_program, the_download_is_capped_in_size_and_time) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    const address_result not_fetched = address_result::not_fetched;
    // 100000 bytes announced against a cap of 1000: nothing is fetched, and the cap is said.
    address_outcome announced = open_picture_from_address(server.url("/ok").c_str(), 1000, 60000);
    EXPECT_EQ(announced.result, address_result::too_big_file);
    EXPECT_EQ(announced.max_bytes, 1000u);
    // A body without a length that passes the cap as it comes (one byte each 50 ms).
    EXPECT_EQ(open_picture_from_address(server.url("/slow").c_str(), 4, 60000).result, address_result::too_big_file);
    // A body that keeps coming: given up after the time allowed.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open_picture_from_address(server.url("/slow").c_str(), ADDRESS_MAX_BYTES, 500).result, not_fetched);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Failures and an address that is not http leave the document and the folder as they were.
    EXPECT_EQ(open_picture_from_address(server.url("/missing").c_str()).result, not_fetched);
    EXPECT_EQ(open_picture_from_address("file:///etc/passwd").result, not_fetched);
    EXPECT_EQ(open_picture_from_address("ftp://example.org/x.png").result, not_fetched);
    EXPECT_EQ(doc->width(), 64);
    EXPECT_EQ(doc->modified, 0);
    EXPECT_TRUE(fetched().empty());
}

} // namespace

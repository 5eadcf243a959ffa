#include "platform/system/win_error.h"
#include "platform/system/win_file.h"
#include "platform/system/win_library.h"
#include "platform/system/write_failure.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file written piece by piece replaces its target only on a successful commit; otherwise the
// old file stays and no temporary file is left beside it.
TEST(files, replacing_file_commits_whole_or_not_at_all) {
    temp_folder folder;
    const std::string target = folder.file("doc.bin");
    write_file(target, "old");
    ::chmod(target.c_str(), 0640);
    struct row {
        const char* what;
        int ending; // 0 commit, 1 abandon, 2 destroyed unfinished
        std::string expect;
    } rows[] = {{"abandoned", 1, "old"}, {"destroyed unfinished", 2, "old"}, {"committed", 0, "new bytes"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        {
            replacing_file out;
            FILE* f = out.open(target.c_str());
            ASSERT_NE(f, nullptr);
            std::fputs("new bytes", f);
            if (r.ending == 0) {
                EXPECT_TRUE(out.commit());
            } else if (r.ending == 1) {
                out.abandon();
            }
        }
        EXPECT_EQ(read_file(target), r.expect);
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) entries += e.is_regular_file();
        EXPECT_EQ(entries, 1u);
    }
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    replacing_file nowhere;
    EXPECT_EQ(nowhere.open(folder.file("no/such/folder/x").c_str()), nullptr);
    EXPECT_FALSE(nowhere.commit());
}

// The names in a folder.
std::set<std::string> folder_names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::set<std::string> visible(const std::set<std::string>& names) {
    std::set<std::string> shown;
    for (const std::string& n : names)
        if (n[0] != '.') shown.insert(n);
    return shown;
}

// A save killed before its end, on a file system with unnamed files and on one without: while
// it writes and after it was killed, the user's folder shows the old file and nothing else;
// what a killed save left hidden, the next save of the same target removes, and only that.
TEST(files, killed_saves_leave_nothing_in_sight) {
    for (bool without_unnamed : {false, true}) {
        SCOPED_TRACE(without_unnamed ? "hidden temporary names" : "unnamed temporary files");
        staged_files_without_unnamed(without_unnamed);
        temp_folder folder;
        const std::string target = folder.file("doc.bin");
        write_file(target, "old");
        const std::string other_leftover = folder.file(".other.bin.moxsave-abc123");
        write_file(other_leftover, "another file's");
        write_file(folder.file(".doc.bin.moxsave-kept"), "not of the pattern");
        const std::set<std::string> before = folder_names(folder.path());
        {
            replacing_file out;
            FILE* f = out.open(target.c_str());
            ASSERT_NE(f, nullptr);
            std::fputs("half of the new", f);
            std::fflush(f);
            const std::set<std::string> during = folder_names(folder.path());
            EXPECT_EQ(visible(during), visible(before));
            EXPECT_EQ(during.size(), before.size() + (without_unnamed ? 1 : 0));
        }
        // Killed while writing, and killed just before the rename, as two saves of its own.
        for (int moment = 0; moment < 2; moment++) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                replacing_file out;
                FILE* f = out.open(target.c_str());
                if (f) std::fputs("the new bytes", f);
                if (f && moment == 1) {
                    // What commit does up to the rename: the bytes written, the file named.
                    std::fflush(f);
                    ::fsync(::fileno(f));
                    write_file(folder.file(".doc.bin.moxsave-zz9zz9"), "named, not yet renamed");
                }
                ::raise(SIGKILL);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(visible(folder_names(folder.path())), std::set<std::string>{"doc.bin"});
            EXPECT_EQ(read_file(target), "old");
        }
        // The next save of the target clears its own leftovers and nothing else.
        ASSERT_TRUE(write_file_replacing(target.c_str(), "saved", 5));
        EXPECT_EQ(read_file(target), "saved");
        EXPECT_EQ(folder_names(folder.path()), before);
    }
    staged_files_without_unnamed(false);
}

std::set<std::string> listing(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += "/";
        names.insert(name);
    } while (FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
}

// Listing folders with Windows wildcards, through program paths built with '\'.
TEST(files, find_first_file_patterns) {
    temp_folder t;
    for (const char* name : {"a.sys", "WACOM1.SYS", "wacomx.sys", "wacom.sysx", "readme", "b.tar.gz"})
        write_file(t.file(name), "x");
    ::mkdir(t.file("Sub").c_str(), 0700);
    std::string base = t.path() + "\\";

    struct row {
        const char* pattern;
        std::set<std::string> expected;
    };
    const row rows[] = {
        {"*.*", {"a.sys", "WACOM1.SYS", "wacomx.sys", "wacom.sysx", "readme", "b.tar.gz", "Sub/"}},
        {"*", {"a.sys", "WACOM1.SYS", "wacomx.sys", "wacom.sysx", "readme", "b.tar.gz", "Sub/"}},
        {"wacom*.sys", {"WACOM1.SYS", "wacomx.sys"}},
        {"*.SYS", {"a.sys", "WACOM1.SYS", "wacomx.sys"}},
        {"?.sys", {"a.sys"}},
        {"readme.*", {"readme"}},
        {"*.gz", {"b.tar.gz"}},
        {"nothing*", {}},
    };
    for (const row& r : rows) EXPECT_EQ(listing(base + r.pattern), r.expected) << r.pattern;

    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((t.path() + "\\missing\\*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(0x42), &data));
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x42)));
}

// Creating, copying, moving and deleting keep Windows' rules and never lose the old target.
TEST(files, create_copy_move_delete) {
    temp_folder t;
    std::string dir = t.path() + "\\Work";
    EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA((t.path() + "\\no\\such").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    std::string a = dir + "\\a.bin";
    std::string b = dir + "\\b.bin";
    write_file(t.file("Work/a.bin"), std::string("first\0bytes", 11));
    EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(read_file(t.file("Work/b.bin")), std::string("first\0bytes", 11));
    write_file(t.file("Work/a.bin"), "second");
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), TRUE)); // exists: left alone
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(read_file(t.file("Work/b.bin")), std::string("first\0bytes", 11));

    SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), FALSE)); // read-only target is not replaced
    EXPECT_FALSE(DeleteFileA(b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(read_file(t.file("Work/b.bin")), "second");
    EXPECT_FALSE(CopyFileA((dir + "\\none").c_str(), b.c_str(), FALSE));
    EXPECT_EQ(read_file(t.file("Work/b.bin")), "second");
    EXPECT_FALSE(CopyFileA(b.c_str(), b.c_str(), FALSE)); // onto itself: refused, kept
    EXPECT_EQ(read_file(t.file("Work/b.bin")), "second");

    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str())); // target exists
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(file_exists(t.file("Work/a.bin")));
    EXPECT_TRUE(MoveFileA(b.c_str(), (dir + "\\B.BIN").c_str())); // a change of case only

    EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));         // not empty
    EXPECT_FALSE(DeleteFileA(dir.c_str()));              // a folder is not a file
    EXPECT_TRUE(DeleteFileA((dir + "\\b.bin").c_str())); // found ignoring case
    EXPECT_FALSE(DeleteFileA((dir + "\\b.bin").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));

    char name[MAX_PATH];
    UINT number = GetTempFileNameA(t.path().c_str(), "moxtemp", 0, name);
    EXPECT_NE(number, 0u);
    std::string made = name;
    EXPECT_EQ(made.rfind(t.path() + "/mox", 0), 0u) << made;
    EXPECT_TRUE(file_exists(made));
    EXPECT_NE(GetTempFileNameA(t.path().c_str(), "mox", 0, name), 0u);
    EXPECT_NE(std::string(name), made);

    char cwd[4096];
    DWORD length = GetCurrentDirectoryA(sizeof cwd, cwd);
    ASSERT_GT(length, 0u);
    std::string old(cwd, length);
    EXPECT_TRUE(SetCurrentDirectoryA(t.path().c_str()));
    char small[2];
    EXPECT_GT(GetCurrentDirectoryA(sizeof small, small), 2u); // the size needed
    EXPECT_TRUE(SetCurrentDirectoryA(old.c_str()));
}

TEST(files, module_file_name) {
    char path[4096];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    std::string exe(path, length);
    EXPECT_EQ(exe, build_dir() + "/bin/test_platform_services");
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), exe.substr(0, 7));
}

using answer_fn = int (*)(int);

// Loading libraries: by absolute path, and by bare name from the program's lib folder; other
// names are refused without searching anywhere else.
TEST(library, load_by_path_and_name) {
    const std::string file = build_dir() + "/lib/libmox_test_library.so";
    std::string windows_style = file;
    for (char& c : windows_style)
        if (c == '/') c = '\\';
    for (const std::string& name : {file, windows_style, std::string("mox_test_library.dll"),
                                    std::string("MOX_TEST_LIBRARY.DLL"), std::string("libmox_test_library.so")}) {
        HMODULE module = LoadLibraryA(name.c_str());
        ASSERT_NE(module, nullptr) << name;
        auto answer = reinterpret_cast<answer_fn>(GetProcAddress(module, "mox_test_answer"));
        ASSERT_NE(answer, nullptr) << name;
        EXPECT_EQ(answer(20), 41) << name;
        EXPECT_EQ(GetProcAddress(module, "missing"), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr) << name;
        char path[4096];
        EXPECT_GT(GetModuleFileNameA(module, path, sizeof path), 0u);
        EXPECT_TRUE(FreeLibrary(module)) << name;
        EXPECT_FALSE(FreeLibrary(module)) << name; // already freed: refused, no crash
    }
    for (const char* name : {"", "lib/libmox_test_library.so", "..\\lib\\libmox_test_library.so", "mox test library.dll",
                             "nothere.dll", "libc.so.6", "m_none.dll", "../x.dll", "twain_32.dll"}) {
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

intptr_t first_entry() { return 11; }
intptr_t second_entry() { return 22; }
using entry_fn = intptr_t (*)();
FARPROC as_farproc(entry_fn f) { return reinterpret_cast<FARPROC>(f); }
intptr_t call(FARPROC f) { return reinterpret_cast<entry_fn>(f)(); }

// Platform library names resolve to registered providers, by name or ordinal; without one
// they fail as a missing library does.
TEST(library, built_in_providers) {
    const platform_library_entry entries[] = {
        {nullptr, 1, as_farproc(first_entry)},
        {"WTInfoA", 20, as_farproc(second_entry)},
    };
    EXPECT_FALSE(platform_library_available("WINTAB32.DLL"));
    EXPECT_EQ(LoadLibraryA("WINTAB32.DLL"), nullptr);
    EXPECT_FALSE(platform_library_register("other.dll", entries, 2));
    ASSERT_TRUE(platform_library_register("WINTAB32.DLL", entries, 2));
    EXPECT_TRUE(platform_library_available("wintab32.dll"));
    EXPECT_FALSE(platform_library_available("MAPI32.DLL"));

    HMODULE module = LoadLibraryA("Wintab32.dll");
    ASSERT_NE(module, nullptr);
    struct row {
        const char* name;
        intptr_t expected; // 0: not found
    };
    const row rows[] = {
        {MAKEINTRESOURCEA(1), 11}, {MAKEINTRESOURCEA(20), 22},
        {"WTInfoA", 22},           {"wtinfoa", 0},
        {MAKEINTRESOURCEA(2), 0},  {"missing", 0},
    };
    for (const row& r : rows) {
        FARPROC function = GetProcAddress(module, r.name);
        EXPECT_EQ(function ? call(function) : 0, r.expected);
    }
    platform_library_unregister("WINTAB32.DLL");
    EXPECT_EQ(call(GetProcAddress(module, "WTInfoA")), 22); // a loaded module keeps its table
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadLibraryA("WINTAB32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Every kind of staged write onto a symbolic link writes the file the link points at (followed
// link by link, relative links read from their own folder) and leaves the link as it was; a link
// to a file that does not exist yet makes that file; links that go round fail and change nothing.
TEST(files, staged_writes_through_links_write_the_file_they_point_at) {
    struct writer {
        const char* what;
        bool (*write)(const std::string& path, const std::string& bytes);
    };
    const writer writers[] = {
        {"write_file_replacing",
         [](const std::string& path, const std::string& bytes) {
             return write_file_replacing(path.c_str(), bytes.data(), bytes.size());
         }},
        {"replacing_file",
         [](const std::string& path, const std::string& bytes) {
             replacing_file out;
             FILE* f = out.open(path.c_str());
             return f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && out.commit();
         }},
        {"replacing_file_set",
         [](const std::string& path, const std::string& bytes) {
             replacing_file_set set;
             return set.add(path.c_str(), bytes.data(), bytes.size()) && set.commit();
         }},
        {"CopyFileA",
         [](const std::string& path, const std::string& bytes) {
             const std::string source = path + ".source";
             write_file(source, bytes);
             const bool ok = CopyFileA(source.c_str(), path.c_str(), FALSE) != FALSE;
             ::unlink(source.c_str());
             return ok;
         }},
    };
    struct link_case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name in "links/", what it points at
        std::string target;                                     // in "files/", empty: the write fails
        bool existing;
    };
    const link_case cases[] = {
        {"a relative link", {{"a", "../files/t"}}, "t", true},
        {"an absolute link", {{"a", "@/files/t"}}, "t", true},
        {"a link to a link", {{"a", "b"}, {"b", "../files/t"}}, "t", true},
        {"a link to no file yet", {{"a", "../files/new"}}, "new", false},
        {"links that go round", {{"a", "b"}, {"b", "a"}}, "", false},
    };
    for (const writer& w : writers) {
        for (const link_case& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            temp_folder folder;
            ASSERT_EQ(::mkdir(folder.file("links").c_str(), 0700), 0);
            ASSERT_EQ(::mkdir(folder.file("files").c_str(), 0700), 0);
            if (c.existing) write_file(folder.file("files/" + c.target), "old");
            for (const auto& [name, to] : c.links) {
                const std::string points = to[0] == '@' ? folder.path() + to.substr(1) : to;
                ASSERT_EQ(::symlink(points.c_str(), folder.file("links/" + name).c_str()), 0);
            }
            const bool written = w.write(folder.file("links/a"), "new bytes");
            EXPECT_EQ(written, !c.target.empty());
            if (!c.target.empty()) {
                EXPECT_EQ(read_file(folder.file("files/" + c.target)), "new bytes");
            }
            for (const auto& [name, to] : c.links) {
                struct stat st;
                ASSERT_EQ(::lstat(folder.file("links/" + name).c_str(), &st), 0) << name;
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
            }
            // Only the links and the files named: nothing staged was left.
            size_t entries = 0;
            for (const char* sub : {"links", "files"})
                for (auto it = std::filesystem::directory_iterator(folder.file(sub));
                     it != std::filesystem::directory_iterator(); ++it)
                    ++entries;
            EXPECT_EQ(entries, c.links.size() + (c.target.empty() ? 0 : 1));
        }
    }
}

// The developer's fault makes the nth write call of a staged file fail with the error given: the
// write fails, the old file stays, and the cause told is the one that call gave, though the
// folder is writable and the disk has room. Once the fault ends, writes go through again.
TEST(files, the_cause_of_a_failed_write_is_the_error_its_failing_call_gave) {
    temp_folder folder;
    const std::string target = folder.file("picture.png");
    write_file(target, "old");
    const std::string bytes(300 * 1024, 'x'); // five write calls of 64 KiB
    struct row {
        int nth, error;
        write_failure_cause cause;
    };
    const row rows[] = {
        {3, ENOSPC, write_failure_cause::disk_full},
        {1, ENAMETOOLONG, write_failure_cause::name_too_long},
        {5, EROFS, write_failure_cause::not_allowed},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.nth);
        staged_files_fail_write(r.nth, r.error);
        EXPECT_FALSE(write_file_replacing(target.c_str(), bytes.data(), bytes.size()));
        staged_files_fail_write(0, 0);
        EXPECT_EQ(diagnose_write_failure(target.c_str()), r.cause);
        EXPECT_EQ(read_file(target), "old");
    }
    // A later write that goes through clears what the failure noted.
    ASSERT_TRUE(write_file_replacing(target.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(diagnose_write_failure(target.c_str()), write_failure_cause::unknown);
    EXPECT_EQ(read_file(target), bytes);
}

} // namespace

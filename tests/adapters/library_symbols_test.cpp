// The shared libraries beside the program hold no part of the platform layer: each calls the
// layer of the process that loads it (the shared platform libraries), so a process has one set
// of windows, message queues, timers and providers. A library shows a program only its exports.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// nm's listing of every name a library defines, local ones too: "ADDRESS TYPE NAME" a line, the
// names demangled.
std::string defined_names(const std::string& library) {
    std::string listing;
    EXPECT_EQ(run_command("nm -C --defined-only " + build_dir() + "/lib/" + library, &listing), 0) << listing;
    return listing;
}

TEST(library_symbols, each_library_shows_only_its_own_entry_points) {
    struct row {
        const char* library;
        const char* exports; // sorted as LC_ALL=C sorts them
    };
    const row rows[] = {
        {"libm_setup.so", "win_move xml_insert "},
        {"libmm_avi.so", "Avi_Audio Avi_GetCurrent Avi_GetSpeed Avi_Init Avi_IsInit Avi_IsOpen Avi_IsPause Avi_IsPlay "
                         "Avi_Length Avi_Open Avi_Pause Avi_Play Avi_Quit Avi_Resume Avi_SetCurrent Avi_SetSpeed "
                         "Avi_Start Avi_Stop "},
        {"libmm_device.so", "TWScannerEnd TWScannerIsSupport TWScannerProcess TWScannerStart WacomTableInfoWhenMove "
                            "WacomTableInfoWhenPress WacomTableIsRubber WacomTableRemoveEvent WacomTabletAttach "
                            "WacomTabletDeviceName WacomTabletFocus WacomTabletInUse WacomTabletInfoChanged "
                            "WacomTabletInit WacomTabletQuit WacomTabletUnAttach "},
        {"libmm_mail.so", "Mail_FreeMail Mail_InUse Mail_Init Mail_IsSupport Mail_Quit Mail_ReadMail Mail_SendMail "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.library);
        std::string names;
        ASSERT_EQ(run_command("nm -D --defined-only " + build_dir() + "/lib/" + r.library +
                                  " | awk '{print $3}' | LC_ALL=C sort | tr '\\n' ' '",
                              &names),
                  0);
        EXPECT_EQ(names, r.exports);
    }
}

// A copy of the layer, exported or hidden, shows in a library's whole symbol table: the names of
// the layer's functions and state, one or two from each of its parts.
TEST(library_symbols, no_library_holds_a_copy_of_the_platform_layer) {
    const std::string layer_names[] = {
        "PostMessageA(",                      // the message queue
        "PeekMessageA(",                      //
        "(anonymous namespace)::g_copy_data", // its state
        "SetTimer(",                          // the timers
        "CreateWindowExA(",                   // the window table
        "LoadLibraryA(",                      // libraries and the built-in providers
        "CreateDirectoryA(",                  // files
        "GetLastError()",                     // the last error
        "CreateCompatibleDC(",                // drawing surfaces
        "mciSendCommandA(",                   // the devices
    };
    for (const char* library : {"libm_setup.so", "libmm_avi.so", "libmm_device.so", "libmm_mail.so", "libm_file.so"}) {
        SCOPED_TRACE(library);
        std::istringstream lines(defined_names(library));
        std::string found, address, type, name;
        while (lines >> address >> type && std::getline(lines, name)) {
            name.erase(0, 1); // the space before the name
            for (const std::string& layer_name : layer_names)
                if (name.rfind(layer_name, 0) == 0) found += type + " " + name + "\n";
        }
        EXPECT_EQ(found, "");
    }
}

} // namespace

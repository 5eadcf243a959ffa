// A second copy for the single-instance tests: takes the instance lock, probes for the running
// copy or sends it a message, and reports through its exit code.
//   single_instance_peer mutex NAME       0 acquired, 3 another holds it, 1 failure
//   single_instance_peer running NAME     0 a copy listens, 1 none
//   single_instance_peer send NAME TEXT   0 delivered (the result printed), 1 not
//   single_instance_peer close NAME       the same with a close message, wParam 1
#include "platform/system/single_instance.h"

#include "platform/system/win_error.h"
#include "platform/system/win_sync.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string verb = argv[1];
    const char* name = argv[2];
    if (verb == "mutex") {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
        if (!mutex) return 1;
        return GetLastError() == ERROR_ALREADY_EXISTS ? 3 : 0;
    }
    if (verb == "running") return single_instance_running(name) ? 0 : 1;
    if (verb == "send" && argc == 4) {
        single_instance_message message{single_instance_kind::copy_data, 0, 0, argv[3],
                                        static_cast<DWORD>(std::strlen(argv[3]) + 1)};
        LRESULT result = 0;
        if (!single_instance_send(name, message, &result)) return 1;
        std::printf("%ld\n", static_cast<long>(result));
        return 0;
    }
    if (verb == "close") {
        single_instance_message message{single_instance_kind::close, 1, 0, nullptr, 0};
        LRESULT result = 0;
        return single_instance_send(name, message, &result) ? 0 : 1;
    }
    return 2;
}

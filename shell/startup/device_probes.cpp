#include "shell/startup/device_probes.h"

#include "adapters/device/mm_device.h"
#include "dialogs/dialog_services.h"
#include "platform/devices/win_twain.h"
#include "program/services.h"

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One question: the child asking it (0 when none runs), and the answer once known (-1 before).
struct device_probe {
    int (*ask)();
    pid_t child = 0;
    int answer = -1;
};

int ask_scanner() {
    // The scanning provider is known to the library list once the display backend starts; the
    // child asks before that.
    platform_twain_register();
    return TWScannerIsSupport() ? 1 : 0;
}

int ask_audio_input() { return find_wavein_device() >= 0 ? 1 : 0; }

device_probe g_scanner{ask_scanner};
device_probe g_audio_input{ask_audio_input};

void fork_probe(device_probe& probe) {
    if (probe.child || probe.answer >= 0) return;
    const pid_t child = fork();
    if (child == 0) _exit(probe.ask());
    probe.child = child > 0 ? child : 0;
}

int answer(device_probe& probe) {
    if (probe.answer >= 0) return probe.answer;
    if (!probe.child) return probe.ask();
    int status = 0;
    pid_t done = -1;
    do {
        done = waitpid(probe.child, &status, 0);
    } while (done < 0 && errno == EINTR);
    probe.child = 0;
    probe.answer = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1 ? 1 : 0;
    return probe.answer;
}

void drop(device_probe& probe) {
    if (!probe.child) return;
    kill(probe.child, SIGKILL);
    while (waitpid(probe.child, nullptr, 0) < 0 && errno == EINTR) {
    }
    probe.child = 0;
}

} // namespace

void start_device_probes() {
    fork_probe(g_scanner);
    fork_probe(g_audio_input);
}

int scanner_probe_answer() { return answer(g_scanner); }
int audio_input_probe_answer() { return answer(g_audio_input); }

void drop_device_probes() {
    drop(g_scanner);
    drop(g_audio_input);
}

#pragma once
#include <memory>
#include <string>

// What moxprobe drives: the program itself (its WinMain on the headless backend, with its state
// dump), or, with --test-window, a small test window procedure that shows what input reaches it.
class probe_target {
public:
    virtual ~probe_target() = default;
    // The class of the window that "quit" closes (sent WM_CLOSE with wParam 1).
    virtual const char* root_class() const = 0;
    // Runs the program on the already started headless backend until it ends; its exit code.
    virtual int run(int argc, char** argv) = 0;
    // Writes the state as JSON; false with a reason.
    virtual bool dump(const std::string& path, std::string* error) = 0;
    // Writes a picture of the document: its selection, or the layer of that index; false with a
    // reason (a target without a document has none).
    virtual bool selection_picture(const std::string&, std::string* error) {
        *error = "this target has no document";
        return false;
    }
    virtual bool layer_picture(long, const std::string&, std::string* error) {
        *error = "this target has no document";
        return false;
    }
    // Writes the document's layer stack byte for byte; false with a reason.
    virtual bool stack_bytes(const std::string&, std::string* error) {
        *error = "this target has no document";
        return false;
    }
    // Opens a dialog by name inside the running program once it next dispatches; the answer is
    // printed on standard output. False with a reason when the target has no such dialogs.
    virtual bool open_dialog(const std::string& request, std::string* error) {
        (void)request;
        *error = "the test window has no dialogs";
        return false;
    }
    // Waits in real time, at most ms, for the target's background download to end; false with a
    // reason when it did not.
    virtual bool wait_background(int ms, std::string* error) {
        (void)ms;
        *error = "the test window has no background work";
        return false;
    }
    // Waits in real time, at most ms, for the mail programs the target handed messages to to
    // end; false with a reason when one still runs.
    virtual bool wait_mail(int ms, std::string* error) {
        (void)ms;
        *error = "the test window sends no mail";
        return false;
    }
    // Waits in real time, at most ms, for the download of a picture from an address that the
    // target runs (File > Open from the internet) to end; false with a reason when it did not.
    virtual bool wait_download(int ms, std::string* error) {
        (void)ms;
        *error = "the test window downloads nothing";
        return false;
    }
    // Makes the target take the machine as connected to the internet (its internet commands are
    // offered whatever the network interfaces say); false with a reason when it has none.
    virtual bool pretend_online(std::string* error) {
        *error = "the test window has no internet commands";
        return false;
    }
    // A reason the target failed while the script played (an open-dialog it could not open).
    virtual std::string failure() const { return std::string(); }
};

std::unique_ptr<probe_target> make_test_window_target();
std::unique_ptr<probe_target> make_program_target();

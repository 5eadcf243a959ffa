/*
 * Hands one message at a time from one process to another over a Unix stream socket and brings
 * back a 64-bit result. On the receiving side single_instance_listen binds the socket and starts a
 * thread in listen_loop, which passes each accepted connection to serve; single_instance_stop
 * wakes and joins that thread. Senders and the running query both start in connect_checked. A
 * message is a 28-byte header and its data, answered by one byte once it is read whole and by
 * eight more once the handler returns. The uid check is atomic because both sides read it without
 * g_lock.
 */
#include "platform/system/single_instance.h"

#include "platform/system/platform_runtime.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uint32_t k_magic = 0x48584F4Du; // "MOXH"
constexpr size_t k_header = 28;           // magic, kind, size (4 each), wparam, tag (8 each)
constexpr int k_read_timeout_ms = 3000;
// Longer than the read wait, because the handler runs between the received byte and the answer.
constexpr int k_answer_timeout_ms = 30000;

bool default_check(uid_t uid, bool) { return uid == ::getuid(); }
std::atomic<single_instance_uid_check> g_check{default_check};

struct listener {
    int socket = -1;
    // Nothing is ever written to this pipe: closing its write end raises POLLHUP on the read end,
    // which ends listen_loop.
    int wake[2] = {-1, -1};
    std::thread thread;
    std::string path;
    single_instance_handler handler = nullptr;
    void* context = nullptr;
};
std::mutex g_lock;
listener* g_listener = nullptr;

std::string socket_path(const char* name) {
    std::string folder = platform_runtime_folder();
    std::string file = platform_runtime_name(name);
    if (folder.empty() || file.empty()) return {};
    std::string path = folder + "/" + file + ".sock";
    // The strict comparison leaves room for the terminating zero, which address_of copies along
    // with the path without checking again.
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Lowest byte first whatever the machine's own order: k_magic goes out as 4D 4F 58 48.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
uint64_t get64(const unsigned char* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }

// Reads exactly size bytes, waiting at most timeout_ms for each piece; false when cut short.
bool read_exact(int fd, unsigned char* out, size_t size, int timeout_ms) {
    // The timeout starts afresh with each piece and after a signal, so it bounds a silence, not
    // the whole read. A size of 0 succeeds without touching the socket.
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = ::recv(fd, out + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a peer that has hung up a failed send; without it SIGPIPE would by
        // default end the process.
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool peer_uid(int fd, uid_t* uid) {
    // The kernel supplies these credentials, so they don't depend on anything the peer writes.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    *uid = credentials.uid;
    return true;
}

// One connection: check the peer, read one message, answer "received", run the handler and
// send its result.
void serve(listener* owner, int fd) {
    uid_t uid;
    if (!peer_uid(fd, &uid) || !g_check.load()(uid, false)) return;
    unsigned char header[k_header];
    if (!read_exact(fd, header, k_header, k_read_timeout_ms) || get32(header) != k_magic) return;
    uint32_t kind = get32(header + 4);
    uint32_t size = get32(header + 8);
    // The size is checked before it is used to allocate, so a header can ask for no more than
    // SINGLE_INSTANCE_MAX_DATA bytes plus the closing zero.
    if ((kind != 1 && kind != 2) || size > SINGLE_INSTANCE_MAX_DATA) return;
    std::vector<unsigned char> data(size + 1, 0);
    if (!read_exact(fd, data.data(), size, k_read_timeout_ms)) return;
    unsigned char received = 1;
    // Sent before the handler runs, so that a sender can tell a delivered message with a slow
    // handler from one that never arrived.
    if (!write_all(fd, &received, 1)) return;

    single_instance_message message{static_cast<single_instance_kind>(kind), static_cast<WPARAM>(get64(header + 12)),
                                    static_cast<ULONG_PTR>(get64(header + 20)), data.data(), size};
    // The message points into the local buffer, so its data is valid only until the handler
    // returns. Later connections wait in the socket's queue meanwhile.
    LRESULT result = owner->handler ? owner->handler(message, owner->context) : 0;
    unsigned char answer[8];
    put64(answer, static_cast<uint64_t>(result));
    write_all(fd, answer, sizeof answer);
}

void listen_loop(listener* owner) {
    for (;;) {
        pollfd p[2] = {{owner->socket, POLLIN, 0}, {owner->wake[0], POLLIN, 0}};
        int ready = ::poll(p, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // The wake pipe is looked at before the socket, so a stop wins over connections still
        // waiting.
        if (ready < 0 || (p[1].revents & (POLLIN | POLLHUP))) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = ::accept4(owner->socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve(owner, fd);
        ::close(fd);
    }
}

// Connects to the listener under the name after checking its socket file and its process.
int connect_checked(const char* name) {
    std::string path = socket_path(name);
    if (path.empty()) return -1;
    struct stat st;
    // lstat doesn't follow a symbolic link, so a link at this path fails the socket test even if
    // it points to a socket.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !g_check.load()(st.st_uid, true)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address = address_of(path);
    uid_t uid;
    // The file's owner was checked before connecting; this second check is on the process that
    // actually listens at the other end.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !peer_uid(fd, &uid) ||
        !g_check.load()(uid, true)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void single_instance_set_uid_check(single_instance_uid_check check) { g_check.store(check ? check : default_check); }

bool single_instance_listen(const char* name, single_instance_handler handler, void* context) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_listener) return false;
    std::string path = socket_path(name);
    if (path.empty()) return false;
    struct stat st;
    // bind fails when the path already exists, even if no process listens there any more, so a
    // leftover socket has to go first.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false; // not ours to remove
        ::unlink(path.c_str());
    }
    auto* owner = new listener;
    owner->path = path;
    owner->handler = handler;
    owner->context = context;
    owner->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = address_of(path);
    // The order matters: until listen is called connections are refused, so the mode is already
    // 0600 when the first one can succeed. The pipe comes last, so a failure leaves no pipe ends
    // to close.
    bool ok = owner->socket >= 0 && ::bind(owner->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::chmod(path.c_str(), 0600) == 0 && ::listen(owner->socket, 8) == 0 &&
              ::pipe2(owner->wake, O_CLOEXEC) == 0;
    if (!ok) {
        if (owner->socket >= 0) {
            ::close(owner->socket);
            ::unlink(path.c_str());
        }
        delete owner;
        return false;
    }
    // Started only once every field is filled in, since the thread reads them without a lock.
    owner->thread = std::thread(listen_loop, owner);
    g_listener = owner;
    return true;
}

void single_instance_stop() {
    listener* owner;
    {
        // The lock covers only taking the pointer; joining under it would block other callers for
        // as long as a handler runs.
        std::lock_guard<std::mutex> guard(g_lock);
        owner = g_listener;
        g_listener = nullptr;
    }
    if (!owner) return;
    ::close(owner->wake[1]);
    // Waits for a handler in progress, so the handler itself must not call single_instance_stop.
    // The descriptors the thread polls are closed only afterwards.
    owner->thread.join();
    ::close(owner->wake[0]);
    ::close(owner->socket);
    ::unlink(owner->path.c_str());
    delete owner;
}

bool single_instance_running(const char* name) {
    // The kernel completes a connection from the queue before accept, so this can succeed while
    // the listener is busy with a handler.
    int fd = connect_checked(name);
    if (fd < 0) return false;
    ::close(fd); // the listener sees a sender that sent nothing and drops it
    return true;
}

bool single_instance_send(const char* name, const single_instance_message& message, LRESULT* result) {
    if (result) *result = 0;
    if (message.size > SINGLE_INSTANCE_MAX_DATA || (message.size && !message.data)) return false;
    int fd = connect_checked(name);
    if (fd < 0) return false;
    std::vector<unsigned char> packet(k_header + message.size);
    put32(packet.data(), k_magic);
    put32(packet.data() + 4, static_cast<uint32_t>(message.kind));
    put32(packet.data() + 8, message.size);
    put64(packet.data() + 12, message.wparam);
    put64(packet.data() + 20, message.tag);
    if (message.size) std::memcpy(packet.data() + k_header, message.data, message.size);
    unsigned char received = 0;
    bool delivered = write_all(fd, packet.data(), packet.size()) && read_exact(fd, &received, 1, k_read_timeout_ms) &&
                     received == 1;
    unsigned char answer[8];
    // The answer is awaited even when result is null, so the call still lasts until the handler is
    // done or the wait runs out. A missing answer leaves the result 0 and the return value true.
    if (delivered && read_exact(fd, answer, sizeof answer, k_answer_timeout_ms) && result)
        *result = static_cast<LRESULT>(get64(answer));
    ::close(fd);
    return delivered;
}

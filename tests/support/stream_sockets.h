#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

// Connected stream sockets as a board hands one end to a door: the door's end and the caller's.
namespace quivex::testing {

enum class SocketKind {
    kUnixPair,     // an AF_UNIX socket pair, as a board relays its caller through
    kLoopbackTcp,  // a TCP connection accepted on 127.0.0.1
};

struct SocketEnds {
    int door = -1;
    int caller = -1;
};

// A buffer size of 0 leaves the kernel's.
inline void SetSocketBuffer(int fd, int option, int size) {
    if (size > 0) {
        setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
    }
}

// An AF_UNIX pair, both ends close-on-exec; both -1 when none could be made. `smallBuffer` makes
// the door's sends and the caller's receives fill at once.
inline SocketEnds UnixSocketPair(int smallBuffer = 0) {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return {};
    }
    SetSocketBuffer(ends[0], SO_SNDBUF, smallBuffer);
    SetSocketBuffer(ends[1], SO_RCVBUF, smallBuffer);
    return {ends[0], ends[1]};
}

// The caller connected to a board listening on 127.0.0.1, and the socket the board accepted,
// both close-on-exec; the door's end is -1 when the connection failed.
inline SocketEnds LoopbackTcpConnection(int smallBuffer = 0) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    SocketEnds ends{-1, socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    SetSocketBuffer(listener, SO_SNDBUF, smallBuffer);  // the accepted socket inherits it
    SetSocketBuffer(ends.caller, SO_RCVBUF, smallBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (bind(listener, any, size) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, any, &size) == 0 && connect(ends.caller, any, size) == 0) {
        ends.door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listener);
    return ends;
}

inline SocketEnds ConnectedSockets(SocketKind kind, int smallBuffer = 0) {
    return kind == SocketKind::kUnixPair ? UnixSocketPair(smallBuffer)
                                         : LoopbackTcpConnection(smallBuffer);
}

// SO_LINGER 0: closing the socket then resets the connection instead of ending the stream.
inline void ResetOnClose(int fd) {
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

}  // namespace quivex::testing

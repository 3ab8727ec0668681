#pragma once

// A telnet server and its callers, as a board on Linux meets them: the Debian telnet server
// started by the test on 127.0.0.1, its login program a board script that runs the door, and
// callers that are the Debian telnet client or a raw TCP client.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/pty_harness.h"

namespace quivex::testing {

// The installed program of that path, or empty with the reason in `missing`.
std::filesystem::path InstalledProgram(const std::filesystem::path& path, std::string& missing);

// Writes the board of README's example in the board's folder, its /home/bbs replaced by the
// folder: QUIVEX.CFG, the door as `quivex`, and `board.sh`, whose path it returns: the login
// program that a telnet server starts on the caller's terminal. It gives the call a node folder
// of its own, writes TRIBBS.SYS there and runs the door on the terminal as the caller's line.
std::filesystem::path WriteReadmeBoard(TempBoard& board);

// A telnet server for one call on a free port of 127.0.0.1: telnetd started by the test for the
// connection it takes, as inetd starts it, with `loginProgram` run for the caller.
class TelnetServer {
public:
    TelnetServer(const std::filesystem::path& telnetd, const std::filesystem::path& loginProgram);
    ~TelnetServer();
    TelnetServer(const TelnetServer&) = delete;
    TelnetServer& operator=(const TelnetServer&) = delete;

    int Port() const { return port_; }
    // Takes the next connection and starts telnetd on it; false when none comes in time.
    bool Serve(Millis limit = kWaitLimit);
    // Waits for telnetd to end; kRunning at the deadline or when it was never started.
    ExitStatus WaitForExit(Millis limit = kWaitLimit);

private:
    std::filesystem::path telnetd_;
    std::filesystem::path loginProgram_;
    OwnedFd listener_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> server_;
};

// A raw TCP client of a telnet server: it refuses every option the server offers or asks for,
// and takes the server's data as a network virtual terminal does (commands taken out, the NUL
// after a CR dropped). What it types is sent as it stands, with byte 255 doubled.
class RawTelnetClient : public StreamEnd {
public:
    explicit RawTelnetClient(int port);

    void Type(std::string_view bytes) override;
    // Waits for the server to close the connection, taking in everything before it.
    bool WaitForClose(Millis limit = kWaitLimit);

private:
    bool ReadMore(int waitMs, std::string& into) override;
    // Takes the data out of `network_`, answers its option requests, and keeps a command cut
    // short by the read for the next time.
    void TakeData(std::string& into);

    OwnedFd socket_;
    std::string network_;
    bool afterCr_ = false;
};

}  // namespace quivex::testing

/*
 * Sets up both ends of a telnet call on loopback: a listener that hands one accepted connection to
 * a telnetd child, and a raw client that speaks the protocol itself. It also builds a board folder
 * from the README's own examples, so the documented setup is what runs. The client has to connect
 * before Serve can accept, and Serve must have succeeded before WaitForExit has a child to report
 * on. On the client side, raw bytes collect in network_, and TakeData turns them into plain data
 * while answering option requests.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <vector>

#include "tests/support/readme.h"
#include "tests/support/telnet_harness.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

// Bytes taken from a string need a cast to unsigned char before they are compared with these:
// where char is signed, 0xff reads as -1 and would never equal 255.
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSubnegotiation = 250;
constexpr char kSubnegotiationEnd[] = "\xff\xf0";
constexpr unsigned char kEchoOption = 1;
constexpr unsigned char kSuppressGoAheadOption = 3;

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::string Answer(unsigned char command, char option) {
    return {static_cast<char>(kIac), static_cast<char>(command), option};
}

}  // namespace

// Returns an empty path when the program can't be run and appends the reason to `missing`, so
// several checks can share one string. The error_code overload keeps an absent file from throwing.
fs::path InstalledProgram(const fs::path& path, std::string& missing) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::is_regular_file(status) || access(path.c_str(), X_OK) != 0) {
        missing += path.string() + " is not installed; ";
        return {};
    }
    return path;
}

// Each "/home/bbs" in the README's blocks becomes the temporary folder, and the configuration gets
// CR LF line ends. The README's wording before each block is the search key, so rewording it there
// affects this function.
fs::path WriteReadmeBoard(TempBoard& board) {
    const std::string readme = FileText(QUIVEX_SOURCE_DIR "/README.md");
    const std::string folder = board.Folder().string();
    board.WriteFile(
        "QUIVEX.CFG",
        ReplacedAll(ReplacedAll(CodeBlockAfter(readme, "and this `QUIVEX.CFG`"), "\n", "\r\n"),
                    "/home/bbs", folder));
    board.WriteFile("board.sh",
                    ReplacedAll(CodeBlockAfter(readme, "The board script, `/home/bbs/board.sh`"),
                                "/home/bbs", folder));
    fs::create_symlink(QUIVEX_BINARY, board.Folder() / "quivex");
    const fs::path path = board.Folder() / "board.sh";
    // The script needs its execute bit because telnetd is given this path as its login program.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
}

// ---------------------------------------------------------------------------------------------

TelnetServer::TelnetServer(const fs::path& telnetd, const fs::path& loginProgram)
    : telnetd_(telnetd),
      loginProgram_(loginProgram),
      listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Port 0 lets the kernel pick a free port, and getsockname then reads back which one it was.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (!listener_.IsOpen() ||
        bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_.Get(), 1) != 0 ||
        getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ThrowSystemError("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

// A telnetd that is still serving is asked to end first: it then hangs up its terminal, which
// ends the board script and the door before the board's folder goes away.
TelnetServer::~TelnetServer() {
    if (server_ && !server_->Ended()) {
        server_->Signal(SIGTERM);
        WaitForExit();
    }
}

bool TelnetServer::Serve(Millis limit) {
    pollfd waiting{listener_.Get(), POLLIN, 0};
    // Polling first bounds the wait, since accept4 on this blocking listener has no time limit. A
    // time-out and a poll error both return false.
    if (poll(&waiting, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    const OwnedFd connection(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.IsOpen()) {
        return false;
    }
    server_ = std::make_unique<ChildProcess>(
        ChildProcess::Start{.program = telnetd_,
                            .args = {"--no-hostinfo", "--exec-login", loginProgram_.string()},
                            .folder = loginProgram_.parent_path(),
                            .standardInput = connection.Get(),
                            .standardOutput = connection.Get(),
                            .standardError = connection.Get()});
    return true;
}

// Returns the child's status even if the limit passes first, and a default ExitStatus if nothing
// was ever served.
ExitStatus TelnetServer::WaitForExit(Millis limit) {
    const auto deadline = Clock::now() + limit;
    while (server_ && !server_->Ended() && RemainingMs(deadline) > 0) {
        // With no descriptors, poll is just a short sleep between checks.
        poll(nullptr, 0, kPollStepMs);
    }
    return server_ ? server_->Status() : ExitStatus{};
}

// ---------------------------------------------------------------------------------------------

RawTelnetClient::RawTelnetClient(int port)
    : StreamEnd(Charset::kCp437), socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_in address = Loopback(port);
    if (!socket_.IsOpen() ||
        connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ThrowSystemError("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
    // Set only after connecting, so that connect itself still blocks until it has succeeded or
    // failed.
    fcntl(socket_.Get(), F_SETFL, O_NONBLOCK);
}

// A data byte of 255 is doubled so the server doesn't take it for a command: 61 ff goes out as 61
// ff ff.
void RawTelnetClient::Type(std::string_view bytes) {
    std::string sent;
    for (const char c : bytes) {
        sent += c;
        if (static_cast<unsigned char>(c) == kIac) {
            sent += c;
        }
    }
    WriteAll(socket_.Get(), sent);
}

bool RawTelnetClient::WaitForClose(Millis limit) {
    return PumpToEnd(limit);
}

bool RawTelnetClient::ReadMore(int waitMs, std::string& into) {
    const bool open = ReadAvailable(socket_.Get(), waitMs, network_);
    // Runs even when the stream has just closed, so the last bytes received still reach the
    // caller.
    TakeData(into);
    return open;
}

// Consumes whole sequences only. One cut off by the end of the buffer stays in network_ until a
// later read completes it.
void RawTelnetClient::TakeData(std::string& into) {
    std::string answers;
    std::size_t at = 0;
    while (at < network_.size()) {
        const auto byte = static_cast<unsigned char>(network_[at]);
        if (byte != kIac) {
            // A NUL right after a carriage return is padding and is dropped, so 0d 00 yields 0d.
            // afterCr_ is a member because the pair can be split between two reads.
            if (!(afterCr_ && byte == 0)) {
                into += network_[at];
            }
            afterCr_ = byte == '\r';
            ++at;
            continue;
        }
        if (at + 1 == network_.size()) {
            break;
        }
        const auto command = static_cast<unsigned char>(network_[at + 1]);
        if (command == kIac) {
            into += network_[at];
            afterCr_ = false;
            // WILL, WONT, DO and DONT are 251 to 254, and each carries an option byte, hence three
            // bytes in all.
            at += 2;
        } else if (command >= kWill && command <= kDont) {
            if (at + 2 == network_.size()) {
                break;
            }
            // As a terminal's client: the server may echo and drop go-aheads (telnetd then leaves
            // the terminal's echo off, where a refusal has it turn echo on under the door at a
            // moment of its own); nothing else is agreed to, and a refusal is never answered.
            const auto option = static_cast<unsigned char>(network_[at + 2]);
            // For example, ff fd 18 is answered with ff fc 18.
            if (command == kDo) {
                answers += Answer(kWont, network_[at + 2]);
            } else if (command == kWill) {
                const bool wanted = option == kEchoOption || option == kSuppressGoAheadOption;
                answers += Answer(wanted ? kDo : kDont, network_[at + 2]);
            }
            at += 3;
        } else if (command == kSubnegotiation) {
            const std::size_t end = network_.find(kSubnegotiationEnd, at + 2);
            if (end == std::string::npos) {
                break;
            }
            at = end + 2;
        } else {
            // Other commands are two bytes long and are skipped without an answer.
            at += 2;
        }
    }
    network_.erase(0, at);
    WriteAll(socket_.Get(), answers);
}

}  // namespace quivex::testing

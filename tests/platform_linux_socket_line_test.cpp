#include "platform/linux_socket_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linux_signals.h"
#include "support/line_test_support.h"
#include "support/telnet_flood.h"
#include "support/telnet_wire.h"

namespace quivex::testing {
namespace {

using platform::LineLoss;
using platform::Telnet;
using platform::host::IsStreamSocket;
using platform::host::LinuxLine;
using platform::host::ResetHangupSignal;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The line must see a hang-up or a signal this fast.
constexpr milliseconds kWithinASecond{1000};
// A send to a caller who does not read must return well before the door's guards are due.
constexpr milliseconds kPromptSend{1000};
// Small socket buffers, so that a caller who stops reading fills them at once.
constexpr int kSmallBuffer = 4096;

// A connection as a board hands it over: the door's end, which the line takes, and the caller's.
class Connection {
public:
    explicit Connection(SocketKind kind, bool smallBuffers = false) {
        const SocketEnds ends = ConnectSockets(kind, smallBuffers ? kSmallBuffer : 0);
        door_ = OwnedFd(ends.door);
        caller_ = OwnedFd(ends.caller);
    }

    bool Ready() const { return door_.IsOpen() && caller_.IsOpen(); }
    int Door() const { return door_.Get(); }
    int Caller() const { return caller_.Get(); }

    void CallerSends(std::string_view bytes) const { WriteAll(Caller(), bytes); }
    std::string CallerReceives(std::size_t count) const { return ReadUpTo(Caller(), count); }
    // Whatever has arrived for the caller, waiting a little for the first byte.
    std::string CallerReceivesWhatCame() const { return ReadUpTo(Caller(), 1 << 20, 200); }
    void CallerCloses() { caller_.Close(); }
    void CallerResets() {
        ResetOnClose(Caller());
        caller_.Close();
    }
    void CallerHalfCloses() const { shutdown(Caller(), SHUT_WR); }
    // The door's end goes when the door ends.
    void DoorEnds() { door_.Close(); }

private:
    OwnedFd door_;
    OwnedFd caller_;
};

const auto kTransportName = [](const auto& info) {
    return std::string(info.param == SocketKind::kUnixPair ? "UnixPair" : "LoopbackTcp");
};

// The line opened on the door's end as the door's start-up opens it.
std::unique_ptr<LinuxLine> OpenLine(const Connection& connection, Telnet telnet) {
    return platform::host::OpenSocketLine(connection.Door(), telnet);
}

bool Lost(const platform::CallerLine& line) {
    return line.Gone() != LineLoss::kNone;
}

// One of the door's waits at its prompt.
void Wait(platform::CallerLine& line) {
    line.WaitForByte(kLineStepMs);
}

// Polls until the line reports the carrier lost; the time that took.
milliseconds TimeToCarrierLoss(LinuxLine& line) {
    const auto start = Clock::now();
    while (!Lost(line) && Clock::now() - start < milliseconds(kGiveUpMs)) {
        Wait(line);
    }
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

milliseconds TimeOf(const auto& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

class SocketLineTest : public ::testing::TestWithParam<SocketKind> {};

TEST_P(SocketLineTest, EveryByteValuePassesUnchangedBothWaysWithoutTelnet) {
    Connection connection(GetParam());
    ASSERT_TRUE(connection.Ready());
    auto line = OpenLine(connection, Telnet::kOff);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->WaitForByte(kLineStepMs));

    connection.CallerSends(EveryByteValue() + EveryByteValue());
    EXPECT_EQ(TakeFromLine(*line, 512), EveryByteValue() + EveryByteValue());

    line->Send(EveryByteValue());
    EXPECT_EQ(connection.CallerReceives(256), EveryByteValue());
    EXPECT_EQ(connection.CallerReceivesWhatCame(), "");  // no offer, nothing doubled
    EXPECT_FALSE(Lost(*line));
}

TEST_P(SocketLineTest, DescriptorIsAStreamSocket) {
    Connection connection(GetParam());
    ASSERT_TRUE(connection.Ready());
    EXPECT_TRUE(IsStreamSocket(connection.Door()));
}

INSTANTIATE_TEST_SUITE_P(Transports, SocketLineTest,
                         ::testing::Values(SocketKind::kUnixPair, SocketKind::kLoopbackTcp),
                         kTransportName);

// A caller on a raw telnet connection, as a board that relays the client's bytes hands it over.
class TelnetSocketLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection_.Ready());
        line_ = OpenLine(connection_, Telnet::kOn);
        ASSERT_EQ(connection_.CallerReceives(kTelnetOffer.size()), kTelnetOffer);
    }

    Connection connection_{SocketKind::kLoopbackTcp};
    std::unique_ptr<LinuxLine> line_;
};

const std::string kKeysAmongNegotiation = Wire(
    "sm"
    "\xFF\xFB\x1F"                          // IAC WILL NAWS
    "\xFF\xFD\x18"                          // IAC DO TTYPE
    "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"  // IAC SB NAWS 80x24 IAC SE
    "i\xFF\xFD\x01\xFF\xFD\x03"             // IAC DO ECHO, IAC DO SGA: the offer taken
    "t\xFF\xFFh\xFF\xF1\xFF\xF6\r\x00");    // IAC IAC, IAC NOP, IAC AYT, CR NUL
const std::string kKeysTheDoorGets = "smit\xFFh\r";
const std::string kAnswers = "\xFF\xFE\x1F\xFF\xFC\x18";  // IAC DONT NAWS, IAC WONT TTYPE

TEST_F(TelnetSocketLineTest, NegotiationAmongKeystrokesNeverReachesTheDoor) {
    connection_.CallerSends(kKeysAmongNegotiation);
    EXPECT_EQ(TakeFromLine(*line_, kKeysTheDoorGets.size()), kKeysTheDoorGets);
    EXPECT_FALSE(line_->WaitForByte(kLineStepMs));  // the answers go out while the door waits
    EXPECT_EQ(connection_.CallerReceivesWhatCame(), kAnswers);
}

TEST_F(TelnetSocketLineTest, SequencesArrivingAByteAtATimeAreTakenWhole) {
    std::string keys;
    for (const char byte : kKeysAmongNegotiation) {
        connection_.CallerSends(std::string_view(&byte, 1));
        while (const std::optional<std::uint8_t> key = line_->WaitForByte(kLineStepMs)) {
            keys += static_cast<char>(*key);
        }
    }
    EXPECT_EQ(keys, kKeysTheDoorGets);
    EXPECT_EQ(connection_.CallerReceivesWhatCame(), kAnswers);
}

TEST_F(TelnetSocketLineTest, DoorTextGoesOutWithFFDoubledAndBareCrAsCrNul) {
    line_->Send(
        "\xFF"
        "Bj\xF6rk\r\n");
    line_->Send("typed\r");
    EXPECT_EQ(connection_.CallerReceivesWhatCame(), Wire("\xFF\xFF"
                                                         "Bj\xF6rk\r\ntyped\r\0"));
}

TEST_F(TelnetSocketLineTest, EveryByteValuePassesBothWaysAsTelnetCarriesIt) {
    connection_.CallerSends(TelnetEncoded(EveryByteValue()));
    EXPECT_EQ(TakeFromLine(*line_, 256), EveryByteValue());

    line_->Send(EveryByteValue());
    EXPECT_EQ(connection_.CallerReceivesWhatCame(), TelnetEncoded(EveryByteValue()));
}

struct HangupCase {
    const char* name;
    SocketKind transport;
    void (*hangUp)(Connection&);
    bool keysWaiting;
};

const auto kCloses = [](Connection& connection) { connection.CallerCloses(); };
const auto kResets = [](Connection& connection) { connection.CallerResets(); };
const auto kHalfCloses = [](Connection& connection) { connection.CallerHalfCloses(); };

class SocketLineHangupTable : public ::testing::TestWithParam<HangupCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection_.Ready());
        line_ = OpenLine(connection_, Telnet::kOn);
        if (GetParam().keysWaiting) {
            connection_.CallerSends("q\r");
        }
        GetParam().hangUp(connection_);
    }

    Connection connection_{GetParam().transport};
    std::unique_ptr<LinuxLine> line_;
};

TEST_P(SocketLineHangupTable, WaitSeesTheCarrierLostWithinASecond) {
    EXPECT_LT(TimeToCarrierLoss(*line_), kWithinASecond);
    EXPECT_FALSE(line_->WaitForByte(kLineStepMs));
    EXPECT_EQ(line_->Gone(), LineLoss::kHangUp);
}

TEST_P(SocketLineHangupTable, SendRaisesTheCarrierEvent) {
    std::this_thread::sleep_for(milliseconds(50));  // the hang-up has crossed the connection
    line_->Send("Smith, John");
    EXPECT_EQ(line_->Gone(), LineLoss::kHangUp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketLineHangupTable,
    ::testing::Values(
        HangupCase{"UnixPairClosed", SocketKind::kUnixPair, kCloses, false},
        HangupCase{"UnixPairHalfClosed", SocketKind::kUnixPair, kHalfCloses, false},
        HangupCase{"TcpClosed", SocketKind::kLoopbackTcp, kCloses, false},
        HangupCase{"TcpReset", SocketKind::kLoopbackTcp, kResets, false},
        HangupCase{"TcpHalfClosed", SocketKind::kLoopbackTcp, kHalfCloses, false},
        HangupCase{"TcpClosedWithKeysUnread", SocketKind::kLoopbackTcp, kCloses, true},
        HangupCase{"TcpResetWithKeysUnread", SocketKind::kLoopbackTcp, kResets, true}),
    kCaseName);

TEST(SocketLineCarrierTest, HangUpIsReportedOnlyOnceAPollOrSendHasFoundIt) {
    Connection connection(SocketKind::kLoopbackTcp);
    ASSERT_TRUE(connection.Ready());
    auto line = OpenLine(connection, Telnet::kOff);
    connection.CallerCloses();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(Lost(*line));
    EXPECT_EQ(line->Look(), LineLoss::kHangUp);  // a look is a poll, and from then on it stays
    EXPECT_TRUE(Lost(*line));
}

// Numbered blocks, so that what reaches the caller shows which sends arrived whole and in order.
constexpr std::size_t kBlockSize = 4096;

std::string Block(int number) {
    char label[16];
    std::snprintf(label, sizeof label, "#%05d:", number);
    std::string block(kBlockSize, static_cast<char>('a' + number % 26));
    block.replace(0, 7, label);
    return block;
}

// The caller reads again until the line has sent everything, while the door goes on polling the
// line as a door at its prompt does.
std::string CallerReadsWhileTheDoorPolls(const Connection& connection, LinuxLine& line) {
    constexpr int kQuietMs = 500;  // five of the door's polls
    std::atomic<bool> done{false};
    std::string received;
    std::thread caller([&] {
        received = ReadUpTo(connection.Caller(), std::string::npos, kQuietMs);
        done = true;
    });
    while (!done) {
        Wait(line);
    }
    caller.join();
    return received;
}

class StalledCallerTest : public ::testing::TestWithParam<SocketKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection_.Ready());
        line_ = OpenLine(connection_, Telnet::kOff);
    }

    // Sends more than the caller's buffer holds and less than the line's hold: what was sent.
    std::string SendMoreThanTheCallerHolds() {
        std::string sent;
        for (int number = 0; number < 8; ++number) {
            line_->Send(Block(number));
            sent += Block(number);
        }
        return sent;
    }

    // The door closes the line and ends while the caller reads again, a little later and slowly
    // (a few KiB at a time, as over a slow connection): what the caller received, up to count.
    std::string ReceivedOverTheDoorsEnd(std::size_t count) {
        constexpr std::size_t kPerRead = 2048;
        std::string received;
        std::thread caller([&] {
            std::this_thread::sleep_for(milliseconds(200));
            while (received.size() < count) {
                const std::string piece =
                    connection_.CallerReceives(std::min(kPerRead, count - received.size()));
                if (piece.empty()) {
                    return;
                }
                received += piece;
                std::this_thread::sleep_for(milliseconds(10));
            }
        });
        line_->Close();
        connection_.DoorEnds();
        caller.join();
        return received;
    }

    Connection connection_{GetParam(), true};
    std::unique_ptr<LinuxLine> line_;
};

TEST_P(StalledCallerTest, SendsReturnPromptlyAndTheWaitKeepsPolling) {
    constexpr int kBlocks = 100;  // far more than the socket's buffers and the line's hold
    milliseconds slowest{0};
    for (int number = 0; number < kBlocks; ++number) {
        slowest = std::max(slowest, TimeOf([&] { line_->Send(Block(number)); }));
    }
    EXPECT_LT(slowest, kPromptSend);
    EXPECT_LT(TimeOf([&] { EXPECT_FALSE(line_->WaitForByte(kLineStepMs)); }), kPromptSend);
    EXPECT_FALSE(Lost(*line_));

    // The caller reads again: whole sends in order, from the first on, and the line still works.
    const std::string received = CallerReadsWhileTheDoorPolls(connection_, *line_);
    ASSERT_EQ(received.size() % kBlockSize, 0u) << received.size();
    int previous = -1;
    for (std::size_t at = 0; at < received.size(); at += kBlockSize) {
        const int number = std::atoi(received.c_str() + at + 1);
        EXPECT_GT(number, previous);
        EXPECT_TRUE(received.compare(at, kBlockSize, Block(number)) == 0) << "block " << number;
        previous = number;
    }
    EXPECT_EQ(received.compare(0, kBlockSize, Block(0)), 0);
    EXPECT_LT(received.size(), std::size_t{kBlocks} * kBlockSize);  // the hold is bounded

    line_->Send("after");
    EXPECT_EQ(connection_.CallerReceivesWhatCame(), "after");
}

TEST_P(StalledCallerTest, HeldBytesAreSentOnLaterCallsWithNothingLost) {
    constexpr int kBlocks = 8;  // more than the socket's buffers, less than the line's hold
    std::string sent;
    for (int number = 0; number < kBlocks; ++number) {
        line_->Send(Block(number));
        sent += Block(number);
    }
    const std::string received = CallerReadsWhileTheDoorPolls(connection_, *line_);
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
}

TEST_P(StalledCallerTest, CloseSendsTheHeldFarewellToACallerWhoReadsAgain) {
    const std::string sent = SendMoreThanTheCallerHolds();
    const std::string received = ReceivedOverTheDoorsEnd(sent.size());
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
}

// A caller who keeps sending has bytes the door never reads when its end goes, and a TCP end that
// goes with bytes unread resets the connection, which throws away all that its send buffer still
// holds. Here that buffer has the usual size, so the whole farewell waits in it.
TEST_P(StalledCallerTest, CloseSendsTheFarewellThoughTheCallersBytesGoUnread) {
    constexpr int kUsualBuffer = 1 << 20;
    ASSERT_EQ(
        setsockopt(connection_.Door(), SOL_SOCKET, SO_SNDBUF, &kUsualBuffer, sizeof kUsualBuffer),
        0);
    connection_.CallerSends("keys the door never reads");
    const std::string sent = SendMoreThanTheCallerHolds();
    const std::string received = ReceivedOverTheDoorsEnd(sent.size());
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
}

INSTANTIATE_TEST_SUITE_P(Transports, StalledCallerTest,
                         ::testing::Values(SocketKind::kUnixPair, SocketKind::kLoopbackTcp),
                         kTransportName);

struct WayOutCase {
    const char* name;
    int foundFlags;
    void (*wayOut)(std::unique_ptr<LinuxLine>&, Connection&);
};

const auto kClosed = [](std::unique_ptr<LinuxLine>& line, Connection&) { line->Close(); };
const auto kDestroyedOpen = [](std::unique_ptr<LinuxLine>& line, Connection&) { line.reset(); };
const auto kClosedAfterHalfClose = [](std::unique_ptr<LinuxLine>& line, Connection& connection) {
    connection.CallerHalfCloses();
    TimeToCarrierLoss(*line);
    line->Close();
};

class SocketLineGiveBackTable : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(SocketLineGiveBackTable, DescriptorIsGivenBackAsFoundAndStaysOpen) {
    Connection connection(SocketKind::kLoopbackTcp);
    ASSERT_TRUE(connection.Ready());
    ASSERT_EQ(fcntl(connection.Door(), F_SETFL, GetParam().foundFlags), 0);
    const int found = fcntl(connection.Door(), F_GETFL);

    auto line = OpenLine(connection, Telnet::kOn);
    line->Send("hello\r\n");
    connection.CallerSends("x");
    TakeFromLine(*line, 1);
    EXPECT_EQ(fcntl(connection.Door(), F_GETFL), found);  // the board shares these flags
    GetParam().wayOut(line, connection);

    EXPECT_EQ(fcntl(connection.Door(), F_GETFL), found);
    EXPECT_GE(fcntl(connection.Door(), F_GETFD), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketLineGiveBackTable,
    ::testing::Values(WayOutCase{"BlockingClosed", O_RDWR, kClosed},
                      WayOutCase{"NonBlockingClosed", O_RDWR | O_NONBLOCK, kClosed},
                      WayOutCase{"BlockingDestroyedOpen", O_RDWR, kDestroyedOpen},
                      WayOutCase{"BlockingClosedAfterHangUp", O_RDWR, kClosedAfterHalfClose}),
    kCaseName);

TEST(SocketLineGiveBackTest, BoardKeepsTalkingOnTheDescriptorAfterTheClose) {
    Connection connection(SocketKind::kUnixPair);
    ASSERT_TRUE(connection.Ready());
    auto line = OpenLine(connection, Telnet::kOff);
    line->Send("door");
    line->Close();
    EXPECT_FALSE(line->WaitForByte(0));
    WriteAll(connection.Door(), " board");
    EXPECT_EQ(connection.CallerReceives(10), "door board");
}

struct SignalCase {
    const char* name;
    int signal;
};

class SocketLineSignalTable : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SocketLineSignalTable, SignalWhileWaitingIsACarrierLossThatStays) {
    Connection connection(SocketKind::kLoopbackTcp);
    ASSERT_TRUE(connection.Ready());
    auto line = OpenLine(connection, Telnet::kOn);
    DoorSignalHandling handling;
    const pthread_t door = pthread_self();
    std::thread board([&] {
        std::this_thread::sleep_for(milliseconds(30));  // the door is inside its wait
        pthread_kill(door, GetParam().signal);
    });
    const milliseconds took = TimeToCarrierLoss(*line);
    board.join();
    EXPECT_LT(took, kWithinASecond);

    ResetHangupSignal();
    EXPECT_EQ(line->Gone(), LineLoss::kSignal);
    line->Send("farewell");
    EXPECT_EQ(connection.CallerReceivesWhatCame(), kTelnetOffer);  // nothing after the signal
}

TEST_P(SocketLineSignalTable, SignalToALineThatCouldNotBeOpenedEndsTheWait) {
    platform::host::NoLine none;
    DoorSignalHandling handling;
    raise(GetParam().signal);
    EXPECT_FALSE(none.WaitForByte(kLineStepMs));
    EXPECT_EQ(none.Gone(), LineLoss::kSignal);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketLineSignalTable,
                         ::testing::Values(SignalCase{"Hangup", SIGHUP},
                                           SignalCase{"Terminate", SIGTERM}),
                         kCaseName);

class SocketLineFloodTable : public ::testing::TestWithParam<FloodCase> {};

// Under the flood each wait still returns in its time, so the door's guards keep running, and a
// signal ends the line within a second.
TEST_P(SocketLineFloodTable, WaitsStayShortAndASignalIsSeenWithinASecond) {
    Connection connection(SocketKind::kLoopbackTcp);
    ASSERT_TRUE(connection.Ready());
    auto line = OpenLine(connection, Telnet::kOn);
    DoorSignalHandling handling;
    TelnetFlood flood(connection.Caller(), GetParam().opening, GetParam().repeated);
    milliseconds longestWait{0};
    const auto start = Clock::now();
    while (Clock::now() - start < milliseconds(500)) {
        longestWait = std::max(longestWait, TimeOf([&] { line->WaitForByte(kLineStepMs); }));
    }
    EXPECT_LT(longestWait, kWithinASecond) << longestWait.count() << " ms";
    EXPECT_FALSE(Lost(*line));
    raise(SIGTERM);
    const milliseconds toTheEnd = TimeToCarrierLoss(*line);
    EXPECT_LT(toTheEnd, kWithinASecond) << toTheEnd.count() << " ms";
    EXPECT_EQ(line->Gone(), LineLoss::kSignal);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SocketLineFloodTable, ::testing::ValuesIn(TelnetFloodKinds()),
                         kCaseName);

// A caller who stops reading: once the held bytes have not moved for the stall limit, the caller
// counts as gone, and the door goes on at once.
TEST(SocketLineStallTest, ACallerWhoNeverReadsIsGoneAfterTheStallLimit) {
    Connection connection(SocketKind::kLoopbackTcp, true);
    ASSERT_TRUE(connection.Ready());
    auto line = OpenLine(connection, Telnet::kOff);
    line->LimitStalls(milliseconds(300));
    const std::string block(4096, 'x');
    const auto start = Clock::now();
    while (!Lost(*line) && Clock::now() - start < milliseconds(kGiveUpMs)) {
        line->Send(block);
        line->WaitForByte(kLineStepMs);
    }
    EXPECT_EQ(line->Gone(), LineLoss::kStalled);
    EXPECT_LT(Clock::now() - start, kWithinASecond + milliseconds(300));
}

struct DescriptorCase {
    const char* name;
    int (*make)();  // the descriptor, or -1
    bool stream;
};

int MakeSocket(int domain, int type) {
    return socket(domain, type, 0);
}

int MakePipe() {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return -1;
    }
    close(ends[1]);
    return ends[0];
}

int MakeClosedDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

class SocketCheckTable : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(SocketCheckTable, OnlyAStreamSocketThatDoesNotListenIsALine) {
    const int fd = GetParam().make();
    EXPECT_EQ(IsStreamSocket(fd), GetParam().stream);
    if (fd >= 0) {
        close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketCheckTable,
    ::testing::Values(
        // A connection already reset is not connected either: the line ends its call at once.
        DescriptorCase{"UnconnectedStream", [] { return MakeSocket(AF_INET, SOCK_STREAM); }, true},
        DescriptorCase{"Listening", ListenOnLoopback, false},
        DescriptorCase{"UnixDatagram", [] { return MakeSocket(AF_UNIX, SOCK_DGRAM); }, false},
        DescriptorCase{"Pipe", MakePipe, false},
        DescriptorCase{"DevNull", [] { return open("/dev/null", O_RDWR); }, false},
        DescriptorCase{"RegularFile", [] { return open(QUIVEX_SOURCE_DIR "/README.md", O_RDONLY); },
                       false},
        DescriptorCase{"Closed", MakeClosedDescriptor, false},
        DescriptorCase{"Negative", [] { return -1; }, false}),
    kCaseName);

}  // namespace
}  // namespace quivex::testing

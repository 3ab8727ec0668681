#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linux_serial_port.h"
#include "platform/linux_signals.h"
#include "support/line_test_support.h"
#include "tests/support/terminal_settings.h"

namespace quivex::platform::host {
namespace {

using quivex::testing::DescribeSettings;
using quivex::testing::DoorSignalHandling;
using quivex::testing::EveryByteValue;
using quivex::testing::kCaseName;
using quivex::testing::kTakeTries;
using quivex::testing::Pattern;
using quivex::testing::ReadUpTo;
using quivex::testing::TakeFromLine;
using quivex::testing::WriteAll;

constexpr const char* kMissingDevice = "/nonexistent/quivex-serial";
std::string ComVariable(int com) {
    return "QUIVEX_COM" + std::to_string(com);
}

termios SettingsOf(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    return settings;
}

void OpenCom(LinuxSerialPort& line, std::int16_t port, std::int32_t baud = 9600,
             FlowControl flow = FlowControl::kNone) {
    line.SerialOpen({.port = port, .baud = baud, .flow = flow});
}

// A pseudo-terminal pair: the line is the slave, the test is the caller on the master.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        std::array<char, 128> name{};
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name.data(), name.size()) != 0) {
            return;
        }
        slavePath_ = name.data();
        // Held for the whole test: a pseudo-terminal forgets its settings when its last holder
        // lets go.
        slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        CallerHangsUp();
        if (slave_ >= 0) {
            close(slave_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ready() const { return slave_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int Slave() const { return slave_; }
    int Master() const { return master_; }
    termios SlaveSettings() const { return SettingsOf(slave_); }

    void CallerSends(std::string_view bytes) { WriteAll(master_, bytes); }
    // As much as the line takes at once; 0 when it holds the caller back.
    std::size_t CallerSendsSome(std::string_view bytes) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::string CallerReceives(std::size_t count) { return ReadUpTo(master_, count); }
    void CallerHangsUp() {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

class LinuxSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.Ready());
        PointComAtPty(1);
    }
    void TearDown() override {
        for (int com = 1; com <= 4; ++com) {
            unsetenv(ComVariable(com).c_str());
        }
    }
    // The other COM ports are missing devices, so that opening the wrong one shows.
    void PointComAtPty(int chosen) {
        for (int com = 1; com <= 4; ++com) {
            const std::string device = com == chosen ? pty_.SlavePath() : kMissingDevice;
            setenv(ComVariable(com).c_str(), device.c_str(), 1);
        }
    }

    PseudoTerminal pty_;
    LinuxSerialPort line_;
};

template <class Case>
class LinuxSerialTableTest : public LinuxSerialTest, public ::testing::WithParamInterface<Case> {};

TEST_F(LinuxSerialTest, OpenSetsTheLineRaw) {
    OpenCom(line_, 1);
    ASSERT_TRUE(line_.IsOpen());
    const termios raw = pty_.SlaveSettings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
}

struct LineSettingsCase {
    const char* name;
    std::int32_t baud;
    FlowControl flow;
    speed_t expectedSpeed;
    bool expectHardwareFlow;
};

using LinuxSerialSettingsTable = LinuxSerialTableTest<LineSettingsCase>;

TEST_P(LinuxSerialSettingsTable, RateAndFlowControlAreSet) {
    OpenCom(line_, 1, GetParam().baud, GetParam().flow);
    const termios settings = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&settings), GetParam().expectedSpeed);
    EXPECT_EQ(cfgetispeed(&settings), GetParam().expectedSpeed);
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, GetParam().expectHardwareFlow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxSerialSettingsTable,
    ::testing::Values(
        LineSettingsCase{"Standard9600NoFlow", 9600, FlowControl::kNone, B9600, false},
        LineSettingsCase{"Standard19200CtsRts", 19200, FlowControl::kRtsCts, B19200, true},
        LineSettingsCase{"Between9600And19200TieGoesFaster", 14400, FlowControl::kNone, B19200,
                         false},
        LineSettingsCase{"NearerTo9600", 12000, FlowControl::kNone, B9600, false},
        LineSettingsCase{"ModemRate33600", 33600, FlowControl::kRtsCts, B38400, true},
        LineSettingsCase{"Above57600", 100000, FlowControl::kNone, B115200, false}),
    kCaseName);

TEST_F(LinuxSerialTest, EveryByteValuePassesUnchangedBothWays) {
    OpenCom(line_, 1);
    ASSERT_TRUE(line_.IsOpen());
    EXPECT_FALSE(line_.SerialCharWaiting());
    EXPECT_FALSE(line_.CarrierEventPending());

    pty_.CallerSends(EveryByteValue());
    EXPECT_EQ(TakeFromLine(line_, 256), EveryByteValue());

    line_.SerialSend(EveryByteValue());
    EXPECT_EQ(pty_.CallerReceives(256), EveryByteValue());
    EXPECT_FALSE(line_.CarrierEventPending());
}

TEST_F(LinuxSerialTest, FullBufferHoldsTheCallerBackAndLosesNothing) {
    OpenCom(line_, 1);
    const std::string sent = Pattern(200000);
    std::size_t written = 0;
    // The line is polled but not read: the caller must be held back, not have bytes dropped.
    for (int pass = 0; pass < 10000; ++pass) {
        line_.SerialCharWaiting();
        const std::size_t n = pty_.CallerSendsSome(std::string_view(sent).substr(written));
        if (n == 0) {
            break;
        }
        written += n;
    }
    EXPECT_LT(written, sent.size());

    std::string received;
    for (int tries = 0; received.size() < sent.size() && tries < kTakeTries;) {
        written += pty_.CallerSendsSome(std::string_view(sent).substr(written));
        if (line_.SerialCharWaiting()) {
            received += static_cast<char>(line_.SerialReadChar());
        } else {
            ++tries;
        }
    }
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
}

TEST_F(LinuxSerialTest, LongSendWaitsForRoomAndLosesNothing) {
    OpenCom(line_, 1);
    const std::string sent = Pattern(300000);
    std::string received;
    std::thread caller([&] { received = pty_.CallerReceives(sent.size()); });
    line_.SerialSend(sent);
    caller.join();
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
    EXPECT_FALSE(line_.CarrierEventPending());
}

enum class Probe { kCharWaiting, kSend, kCarrierLostOnly };

struct HangupCase {
    const char* name;
    Probe probe;
    bool expectEvent;
};

using LinuxSerialHangupTable = LinuxSerialTableTest<HangupCase>;

TEST_P(LinuxSerialHangupTable, CallerHangingUpIsCarrierLoss) {
    OpenCom(line_, 1);
    pty_.CallerHangsUp();
    switch (GetParam().probe) {
        case Probe::kCharWaiting:
            EXPECT_FALSE(line_.SerialCharWaiting());
            break;
        case Probe::kSend:
            line_.SerialSend("farewell");
            break;
        case Probe::kCarrierLostOnly:
            break;
    }
    // A loss is reported only once a poll or a send has found it.
    EXPECT_EQ(line_.SerialCarrierLost(), GetParam().probe != Probe::kCarrierLostOnly);
    EXPECT_EQ(line_.CarrierEventPending(), GetParam().expectEvent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxSerialHangupTable,
    ::testing::Values(HangupCase{"NoticedWhilePolling", Probe::kCharWaiting, true},
                      HangupCase{"NoticedWhileSending", Probe::kSend, true},
                      HangupCase{"NotYetFoundIsNotReported", Probe::kCarrierLostOnly, false}),
    kCaseName);

struct SignalCase {
    const char* name;
    int signal;
};

using LinuxSerialSignalTable = LinuxSerialTableTest<SignalCase>;

TEST_P(LinuxSerialSignalTable, SignalCountsAsCarrierLossAndStaysLost) {
    OpenCom(line_, 1);
    DoorSignalHandling handling;
    raise(GetParam().signal);
    EXPECT_FALSE(line_.SerialCharWaiting());
    EXPECT_TRUE(line_.CarrierEventPending());
    ResetHangupSignal();
    EXPECT_TRUE(line_.SerialCarrierLost());
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialSignalTable,
                         ::testing::Values(SignalCase{"Hangup", SIGHUP},
                                           SignalCase{"Terminate", SIGTERM}),
                         kCaseName);

struct FoundSettingsCase {
    const char* name;
    void (*prepare)(termios&);
};

using LinuxSerialGiveBackTable = LinuxSerialTableTest<FoundSettingsCase>;

TEST_P(LinuxSerialGiveBackTable, CloseGivesTheSettingsBackExactlyAsFound) {
    termios found = pty_.SlaveSettings();
    GetParam().prepare(found);
    ASSERT_EQ(tcsetattr(pty_.Slave(), TCSANOW, &found), 0);
    const termios before = pty_.SlaveSettings();

    OpenCom(line_, 1, 38400, FlowControl::kRtsCts);
    ASSERT_NE(DescribeSettings(pty_.SlaveSettings()), DescribeSettings(before));
    line_.SerialSend("bye");
    EXPECT_EQ(pty_.CallerReceives(3), "bye");
    line_.SerialClose();

    EXPECT_FALSE(line_.IsOpen());
    EXPECT_EQ(DescribeSettings(pty_.SlaveSettings()), DescribeSettings(before));
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialGiveBackTable,
                         ::testing::Values(FoundSettingsCase{"CookedAsCreated", [](termios&) {}},
                                           FoundSettingsCase{"SlowWithOddControls",
                                                             [](termios& settings) {
                                                                 cfsetspeed(&settings, B2400);
                                                                 settings.c_lflag &=
                                                                     ~static_cast<tcflag_t>(ECHO);
                                                                 settings.c_iflag |= IXOFF | INLCR;
                                                                 settings.c_cc[VMIN] = 5;
                                                                 settings.c_cc[VINTR] = 'x';
                                                             }}),
                         kCaseName);

struct DriverRateCase {
    const char* name;
    std::int32_t baud;
    bool accepted;
};

using LinuxSerialDriverRateTable = LinuxSerialTableTest<DriverRateCase>;

TEST_P(LinuxSerialDriverRateTable, OnlyTheDriverRatesOpen) {
    line_.SerialOpen({.port = 1, .irq = 5, .baud = GetParam().baud, .driverMode = true});
    EXPECT_EQ(line_.IsOpen(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialDriverRateTable,
                         ::testing::Values(DriverRateCase{"Refuses57600", 57600, false},
                                           DriverRateCase{"Refuses115200", 115200, false},
                                           DriverRateCase{"RefusesModemRate14400", 14400, false},
                                           DriverRateCase{"Takes300", 300, true},
                                           DriverRateCase{"Takes38400", 38400, true}),
                         kCaseName);

struct NotOpenCase {
    const char* name;
    std::int16_t port;
    bool com1Missing;
};

using LinuxSerialNotOpenTable = LinuxSerialTableTest<NotOpenCase>;

TEST_P(LinuxSerialNotOpenTable, LinkBehavesAsNeverOpened) {
    if (GetParam().com1Missing) {
        setenv(ComVariable(1).c_str(), kMissingDevice, 1);
    }
    OpenCom(line_, GetParam().port);
    EXPECT_FALSE(line_.IsOpen());
    line_.SerialSend("hello");
    EXPECT_FALSE(line_.SerialCharWaiting());
    EXPECT_EQ(line_.SerialReadChar(), 0);
    EXPECT_FALSE(line_.SerialCarrierLost());
    EXPECT_FALSE(line_.CarrierEventPending());
    line_.SerialClose();
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialNotOpenTable,
                         ::testing::Values(NotOpenCase{"PortZero", 0, false},
                                           NotOpenCase{"AddressNoDeviceHas", 0x7ABC, false},
                                           NotOpenCase{"DeviceMissing", 1, true}),
                         kCaseName);

struct PortCase {
    const char* name;
    std::int16_t port;
    int com;
};

using LinuxSerialPortTable = LinuxSerialTableTest<PortCase>;

TEST_P(LinuxSerialPortTable, PortNumberOrStandardAddressChoosesItsComDevice) {
    PointComAtPty(GetParam().com);
    OpenCom(line_, GetParam().port);
    line_.SerialSend("ok");
    EXPECT_EQ(pty_.CallerReceives(2), "ok");
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialPortTable,
                         ::testing::Values(PortCase{"Com1", 1, 1}, PortCase{"Com2", 2, 2},
                                           PortCase{"Com3", 3, 3}, PortCase{"Com4", 4, 4},
                                           PortCase{"Address3F8", 1016, 1},
                                           PortCase{"Address2F8", 760, 2},
                                           PortCase{"Address3E8", 1000, 3},
                                           PortCase{"Address2E8", 744, 4}),
                         kCaseName);

// The checks below run in a child whose standard input and output are the caller's line, so a
// failure is told on standard error and in the exit code.
class ChildChecks {
public:
    void Expect(bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "failed: %s\n", what);
            failed_ = true;
        }
    }
    [[noreturn]] void Finish() const { _exit(failed_ ? 1 : 0); }

private:
    bool failed_ = false;
};

struct StandardIoState {
    int inputFlags;
    int outputFlags;
    std::string inputSettings;
};

StandardIoState StandardIoNow() {
    return {fcntl(STDIN_FILENO, F_GETFL), fcntl(STDOUT_FILENO, F_GETFL),
            DescribeSettings(SettingsOf(STDIN_FILENO))};
}

bool SameState(const StandardIoState& a, const StandardIoState& b) {
    return a.inputFlags == b.inputFlags && a.outputFlags == b.outputFlags &&
           a.inputSettings == b.inputSettings;
}

void OpenStandardIoLine(LinuxSerialPort& line, ChildChecks& checks, const bool& told) {
    setenv(ComVariable(1).c_str(), "-", 1);
    OpenCom(line, 1);
    checks.Expect(line.IsOpen(), "the line is open");
    checks.Expect(told, "the console was told to move off standard input and output");
}

void CarryBytesBothWays(LinuxSerialPort& line, ChildChecks& checks, int callerSendsOn,
                        int callerReceivesOn) {
    const std::string keys = "in\r\n\x03\x7f\xff";
    WriteAll(callerSendsOn, keys);
    checks.Expect(TakeFromLine(line, keys.size()) == keys, "the caller's bytes arrive");
    const std::string text = std::string("out\n\0\xff", 6);
    line.SerialSend(text);
    checks.Expect(ReadUpTo(callerReceivesOn, text.size()) == text, "the caller gets the text");
}

[[noreturn]] void RunLineOnTerminalStandardIo(const PseudoTerminal& pty) {
    ChildChecks checks;
    dup2(pty.Slave(), STDIN_FILENO);
    dup2(pty.Slave(), STDOUT_FILENO);
    const StandardIoState found = StandardIoNow();
    {
        bool told = false;
        LinuxSerialPort line([&told] { told = true; });
        OpenStandardIoLine(line, checks, told);
        const termios raw = SettingsOf(STDIN_FILENO);
        checks.Expect((raw.c_lflag & (ICANON | ECHO | ISIG)) == 0, "standard input is raw");
        checks.Expect((raw.c_oflag & OPOST) == 0, "standard output is raw");
        CarryBytesBothWays(line, checks, pty.Master(), pty.Master());
        line.SerialClose();
    }
    checks.Expect(SameState(StandardIoNow(), found), "standard input and output are as found");
    checks.Finish();
}

// The caller's end of a stream that has become the child's standard input and output.
struct CallerEnd {
    int sendsOn;
    int receivesOn;
};

CallerEnd ConnectPipes() {
    std::array<int, 2> toLine{};
    std::array<int, 2> fromLine{};
    if (pipe(toLine.data()) != 0 || pipe(fromLine.data()) != 0) {
        _exit(2);
    }
    dup2(toLine[0], STDIN_FILENO);
    dup2(fromLine[1], STDOUT_FILENO);
    return {toLine[1], fromLine[0]};
}

CallerEnd ConnectSocket() {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()) != 0) {
        _exit(2);
    }
    dup2(ends[0], STDIN_FILENO);
    dup2(ends[0], STDOUT_FILENO);
    return {ends[1], ends[1]};
}

struct StreamCase {
    const char* name;
    CallerEnd (*connect)();
    void (*hangUp)(const CallerEnd&);
};

[[noreturn]] void RunLineOnStreamStandardIo(const StreamCase& stream) {
    ChildChecks checks;
    const CallerEnd caller = stream.connect();
    const StandardIoState found = StandardIoNow();
    {
        bool told = false;
        LinuxSerialPort line([&told] { told = true; });
        OpenStandardIoLine(line, checks, told);
        CarryBytesBothWays(line, checks, caller.sendsOn, caller.receivesOn);
        stream.hangUp(caller);
        checks.Expect(!line.SerialCharWaiting() && line.CarrierEventPending(),
                      "the end of the caller's stream is a lost carrier");
        line.SerialClose();
    }
    checks.Expect(SameState(StandardIoNow(), found), "standard input and output are as found");
    checks.Expect(fcntl(STDIN_FILENO, F_GETFD) >= 0 && fcntl(STDOUT_FILENO, F_GETFD) >= 0,
                  "standard input and output stay open");
    checks.Finish();
}

TEST(LinuxSerialStandardIoDeathTest, DashOnATerminalIsSetRawAndGivenBack) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ready());
    EXPECT_EXIT(RunLineOnTerminalStandardIo(pty), ::testing::ExitedWithCode(0), "");
}

class LinuxSerialStreamDeathTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LinuxSerialStreamDeathTest, DashCarriesTheCallAndNoticesItsEnd) {
    EXPECT_EXIT(RunLineOnStreamStandardIo(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxSerialStreamDeathTest,
    ::testing::Values(
        StreamCase{"Pipes", ConnectPipes, [](const CallerEnd& end) { close(end.sendsOn); }},
        // A caller's connection that ends its sending half is seen only as an end of file.
        StreamCase{"SocketHalfClosed", ConnectSocket,
                   [](const CallerEnd& end) { shutdown(end.sendsOn, SHUT_WR); }}),
    kCaseName);

}  // namespace
}  // namespace quivex::platform::host

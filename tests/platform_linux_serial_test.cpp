/*
 * Runs LinuxLine against real pseudo-terminals, pipes and sockets, with the test playing the
 * caller at the far end. Environment variables tie each COM port to a device: the fixture points
 * one at its pseudo-terminal and the rest at a missing path, then clears them all, since they are
 * shared by the whole process. The tests open a line through OpenLinuxLine, pass bytes, end the
 * call by hang-up or signal, and compare the terminal settings before and after. The last group
 * uses "-" to put the line on standard input and output, and runs in child processes because it
 * replaces those descriptors.
 */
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linux_line_open.h"
#include "platform/linux_signals.h"
#include "support/line_test_support.h"
#include "tests/support/terminal_settings.h"

namespace quivex::platform::host {
namespace {

using quivex::testing::DescribeSettings;
using quivex::testing::DoorSignalHandling;
using quivex::testing::EveryByteValue;
using quivex::testing::kCaseName;
using quivex::testing::kLineStepMs;
using quivex::testing::kTakeTries;
using quivex::testing::Pattern;
using quivex::testing::ReadUpTo;
using quivex::testing::TakeFromLine;
using quivex::testing::WriteAll;

constexpr const char* kMissingDevice = "/nonexistent/quivex-serial";
std::string ComVariable(int com) {
    return "QUIVEX_COM" + std::to_string(com);
}

// The result starts as zeros and stays so when the descriptor is no terminal. StandardIoNow relies
// on this: two looks at the same pipe compare equal.
termios SettingsOf(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    return settings;
}

// Gives a null pointer when the port leads to no device that opens, so callers check the result
// before using the line.
std::unique_ptr<LinuxLine> OpenCom(std::int16_t port, std::int32_t baud = 9600,
                                   FlowControl flow = FlowControl::kNone,
                                   const std::function<void()>& onStandardIo = {}) {
    return OpenLinuxLine({.port = port, .baud = baud, .flow = flow}, onStandardIo);
}

// True for either kind of loss; tests that care whether it was a hang-up or a signal compare
// Gone() themselves.
bool Lost(const CallerLine& line) {
    return line.Gone() != LineLoss::kNone;
}

// A pseudo-terminal pair: the line is the slave, the test is the caller on the master.
class PseudoTerminal {
public:
    // A constructor cannot use ASSERT, so a failed step leaves slave_ at -1 and Ready() tells the
    // test.
    PseudoTerminal() {
        // Without blocking, a write to a full terminal comes back at once, which CallerSendsSome
        // needs. O_NOCTTY keeps the terminal from becoming the test's controlling terminal, whose
        // hang-up would send SIGHUP.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        std::array<char, 128> name{};
        // The order matters: the slave can be opened only after the master has been granted and
        // unlocked, and the first failure skips the later steps.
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
        // Does nothing when the test has already hung up.
        CallerHangsUp();
        if (slave_ >= 0) {
            close(slave_);
        }
    }
    // The object owns two descriptors; a copy would close them a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ready() const { return slave_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int Slave() const { return slave_; }
    int Master() const { return master_; }
    // Settings belong to the terminal and not to one descriptor, so this shows what the line has
    // set through its own.
    termios SlaveSettings() const { return SettingsOf(slave_); }

    void CallerSends(std::string_view bytes) { WriteAll(master_, bytes); }
    // As much as the line takes at once; 0 when it holds the caller back.
    std::size_t CallerSendsSome(std::string_view bytes) {
        // A full terminal makes write return -1, which is reported as 0. A partial write gives the
        // count taken, and the caller of this method must offer the rest again.
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::string CallerReceives(std::size_t count) { return ReadUpTo(master_, count); }
    void CallerHangsUp() {
        if (master_ >= 0) {
            close(master_);
            // Forgetting the number keeps a second call from closing a descriptor that has since
            // been given the same number.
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
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on both
        // ends being open.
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
            // With 3 chosen, QUIVEX_COM3 holds the slave's path while 1, 2 and 4 hold the missing
            // one.
            const std::string device = com == chosen ? pty_.SlavePath() : kMissingDevice;
            // The last argument allows overwriting, which is needed when a test chooses another
            // port after SetUp has chosen COM1.
            setenv(ComVariable(com).c_str(), device.c_str(), 1);
        }
    }

    // Declared before the line and so destroyed after it: a line still open at the end of a test
    // closes while its terminal exists.
    PseudoTerminal pty_;
    std::unique_ptr<LinuxLine> line_;
};

// Lets each table below add its own case type while sharing the pseudo-terminal and the COM
// variables.
template <class Case>
class LinuxSerialTableTest : public LinuxSerialTest, public ::testing::WithParamInterface<Case> {};

TEST_F(LinuxSerialTest, OpenSetsTheLineRaw) {
    line_ = OpenCom(1);
    ASSERT_NE(line_, nullptr);
    const termios raw = pty_.SlaveSettings();
    // With ICANON on, bytes would wait for a line end; with ISIG on, byte 3 would raise an
    // interrupt instead of arriving.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    // These flags change or swallow input: ICRNL turns 13 into 10, ISTRIP clears the top bit, and
    // IXON takes 17 and 19 as flow control.
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    // One comparison covers three settings: 8 data bits, no parity bit and one stop bit.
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
    line_ = OpenCom(1, GetParam().baud, GetParam().flow);
    const termios settings = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&settings), GetParam().expectedSpeed);
    // Input and output speeds are separate fields, so both are checked.
    EXPECT_EQ(cfgetispeed(&settings), GetParam().expectedSpeed);
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, GetParam().expectHardwareFlow);
}

// A rate without an exact match goes to the nearest standard one. 12000 is 2400 from 9600 and 7200
// from 19200, so it becomes 9600. 14400 is 4800 from both, and the tie goes to the faster. 100000
// lies 42400 above 57600 but only 15200 below 115200.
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
    line_ = OpenCom(1);
    ASSERT_NE(line_, nullptr);
    // An idle line gives no byte when the wait runs out, and silence alone must not count as a
    // lost caller.
    EXPECT_FALSE(line_->WaitForByte(kLineStepMs));
    EXPECT_FALSE(Lost(*line_));

    // Among the 256 values are those a terminal normally acts on, such as 3, 13, 17 and 19, so a
    // setting left cooked in either direction would change the result.
    pty_.CallerSends(EveryByteValue());
    EXPECT_EQ(TakeFromLine(*line_, 256), EveryByteValue());

    line_->Send(EveryByteValue());
    EXPECT_EQ(pty_.CallerReceives(256), EveryByteValue());
    EXPECT_FALSE(Lost(*line_));
}

TEST_F(LinuxSerialTest, FullBufferHoldsTheCallerBackAndLosesNothing) {
    line_ = OpenCom(1);
    const std::string sent = Pattern(200000);
    std::size_t written = 0;
    std::string received;
    // The line is waited on but read far slower than the caller sends: the caller must be held
    // back, not have bytes dropped.
    for (int pass = 0; pass < 10000; ++pass) {
        // At most one byte is taken per pass, while the caller offers everything it has left.
        if (const std::optional<std::uint8_t> byte = line_->WaitForByte(0)) {
            received += static_cast<char>(*byte);
        }
        const std::size_t n = pty_.CallerSendsSome(std::string_view(sent).substr(written));
        // The caller is being held back, which is the state this loop is after. The limit on
        // passes only keeps the test from running on if that never happens.
        if (n == 0) {
            break;
        }
        written += n;
    }
    // If everything had been accepted, the line would never have been full and the rest of the
    // test would prove little.
    EXPECT_LT(written, sent.size());

    // Only waits that bring nothing count as tries, so the limit is on silence and not on the
    // number of bytes. Once all is written, the view is empty and the send adds 0.
    for (int tries = 0; received.size() < sent.size() && tries < kTakeTries;) {
        written += pty_.CallerSendsSome(std::string_view(sent).substr(written));
        if (const std::optional<std::uint8_t> byte = line_->WaitForByte(kLineStepMs)) {
            received += static_cast<char>(*byte);
        } else {
            ++tries;
        }
    }
    // Compared inside EXPECT_TRUE so that a failure prints two counts and not 200000 bytes.
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
}

TEST_F(LinuxSerialTest, LongSendWaitsForRoomAndLosesNothing) {
    line_ = OpenCom(1);
    const std::string sent = Pattern(300000);
    std::string received;
    // The caller must read while Send is running: on one thread, Send would wait for room that
    // nobody makes.
    std::thread caller([&] { received = pty_.CallerReceives(sent.size()); });
    line_->Send(sent);
    // `received` is written by the other thread, so it may be read only after the join.
    caller.join();
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
    EXPECT_FALSE(Lost(*line_));
}

// What the door does with the line after the hang-up and before Gone() is asked.
enum class Probe { kWait, kSend, kNone };

struct HangupCase {
    const char* name;
    Probe probe;
    bool expectLoss;
};

using LinuxSerialHangupTable = LinuxSerialTableTest<HangupCase>;

TEST_P(LinuxSerialHangupTable, CallerHangingUpIsCarrierLoss) {
    line_ = OpenCom(1);
    // Closing the master is the hang-up; the slave stays open on both the line's side and the
    // test's.
    pty_.CallerHangsUp();
    switch (GetParam().probe) {
        case Probe::kWait:
            EXPECT_FALSE(line_->WaitForByte(kLineStepMs));
            break;
        case Probe::kSend:
            // Nobody is left to take these bytes, so the send has to return and record the loss.
            line_->Send("farewell");
            break;
        case Probe::kNone:
            break;
    }
    // A loss is reported only once a wait or a send has found it.
    EXPECT_EQ(line_->Gone(), GetParam().expectLoss ? LineLoss::kHangUp : LineLoss::kNone);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialHangupTable,
                         ::testing::Values(HangupCase{"NoticedWhilePolling", Probe::kWait, true},
                                           HangupCase{"NoticedWhileSending", Probe::kSend, true},
                                           HangupCase{"NotYetFoundIsNotReported", Probe::kNone,
                                                      false}),
                         kCaseName);

struct SignalCase {
    const char* name;
    int signal;
};

using LinuxSerialSignalTable = LinuxSerialTableTest<SignalCase>;

TEST_P(LinuxSerialSignalTable, SignalCountsAsCarrierLossAndStaysLost) {
    line_ = OpenCom(1);
    // The default action of SIGHUP and SIGTERM would end the test process, so the door's handling
    // must be in place before the raise.
    DoorSignalHandling handling;
    // raise returns only after the handler has run, so the signal is already known when the wait
    // starts.
    raise(GetParam().signal);
    EXPECT_FALSE(line_->WaitForByte(kLineStepMs));
    EXPECT_EQ(line_->Gone(), LineLoss::kSignal);
    // Clearing the signal must not bring the line back: it keeps the loss it has already found.
    ResetHangupSignal();
    EXPECT_EQ(line_->Gone(), LineLoss::kSignal);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinuxSerialSignalTable,
                         ::testing::Values(SignalCase{"Hangup", SIGHUP},
                                           SignalCase{"Terminate", SIGTERM}),
                         kCaseName);

// `prepare` alters the settings the line will find. It is a plain function pointer, which a lambda
// without captures converts to.
struct FoundSettingsCase {
    const char* name;
    void (*prepare)(termios&);
};

using LinuxSerialGiveBackTable = LinuxSerialTableTest<FoundSettingsCase>;

TEST_P(LinuxSerialGiveBackTable, CloseGivesTheSettingsBackExactlyAsFound) {
    termios found = pty_.SlaveSettings();
    GetParam().prepare(found);
    ASSERT_EQ(tcsetattr(pty_.Slave(), TCSANOW, &found), 0);
    // Read back from the terminal and not taken from `found`, since a driver may adjust what it is
    // given.
    const termios before = pty_.SlaveSettings();

    line_ = OpenCom(1, 38400, FlowControl::kRtsCts);
    // Opening must have changed something, or the comparison after Close would hold even if
    // nothing were given back.
    ASSERT_NE(DescribeSettings(pty_.SlaveSettings()), DescribeSettings(before));
    line_->Send("bye");
    // The text is collected before the close, so the test does not depend on what happens to
    // output still waiting.
    EXPECT_EQ(pty_.CallerReceives(3), "bye");
    line_->Close();

    // A wait on a closed line gives no byte and does no harm.
    EXPECT_FALSE(line_->WaitForByte(0));
    EXPECT_EQ(DescribeSettings(pty_.SlaveSettings()), DescribeSettings(before));
}

// The first case keeps the terminal as created. The second changes speed, local and input flags
// and control characters, so a line that put back default settings, or only some of the fields,
// would be caught.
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
    // The callback is empty because COM1 is a device here and not standard input and output.
    line_ = OpenLinuxLine({.port = 1, .irq = 5, .baud = GetParam().baud, .driverMode = true}, {});
    EXPECT_EQ(line_ != nullptr, GetParam().accepted);
}

// In driver mode a rate is not rounded: 14400 is refused here, while the table of settings above
// shows it opening at 19200 without that mode.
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
        // Replaces the pseudo-terminal the fixture has put on COM1.
        setenv(ComVariable(1).c_str(), kMissingDevice, 1);
    }
    line_ = OpenCom(GetParam().port);
    EXPECT_EQ(line_, nullptr);
    // What the door then talks to.
    NoLine none;
    // With no line, a send is dropped and a wait gives nothing, yet the link is not lost: a caller
    // who was never there must not look like one who hung up.
    none.Send("hello");
    EXPECT_FALSE(none.WaitForByte(kLineStepMs));
    EXPECT_FALSE(Lost(none));
    none.Close();
    EXPECT_EQ(none.Describe(), "none");
}

// In the first two cases COM1 is present, so falling back to it for an unknown port would give a
// line and fail the test.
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
    // Moves the pseudo-terminal from COM1 to the port under test. Any other choice meets the
    // missing device and gives a null line.
    PointComAtPty(GetParam().com);
    line_ = OpenCom(GetParam().port);
    ASSERT_NE(line_, nullptr);
    // The text coming out at the master shows that the device opened is the chosen one.
    line_->Send("ok");
    EXPECT_EQ(pty_.CallerReceives(2), "ok");
}

// Ports may be given as 1 to 4 or as the standard address in decimal: 1016 is 0x3F8, 760 is 0x2F8,
// 1000 is 0x3E8 and 744 is 0x2E8. The addresses do not fall in port order, since COM3's lies above
// COM2's.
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
    // A failed check is noted and the run goes on, so one run can report several failures.
    void Expect(bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "failed: %s\n", what);
            failed_ = true;
        }
    }
    // _exit skips exit handlers and does not flush stdio buffers; text copied from the parent
    // would otherwise end up on standard output, which is the caller's line here.
    [[noreturn]] void Finish() const { _exit(failed_ ? 1 : 0); }

private:
    bool failed_ = false;
};

// What the line must leave as it was. The flags belong to the open file and are shared by its
// duplicates, so a change such as O_NONBLOCK would outlast the line.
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

std::unique_ptr<LinuxLine> OpenStandardIoLine(ChildChecks& checks) {
    // "-" stands for standard input and output in place of a device path.
    setenv(ComVariable(1).c_str(), "-", 1);
    // Set by the callback and checked once the open has returned, so the notice has to come during
    // the open. The callback refers to this local and must not be called later.
    bool told = false;
    std::unique_ptr<LinuxLine> line =
        OpenCom(1, 9600, FlowControl::kNone, [&told] { told = true; });
    checks.Expect(line != nullptr, "the line is open");
    checks.Expect(told, "the console was told to move off standard input and output");
    // The checks that follow use the line, so without one the child ends here with its failure
    // noted.
    if (!line) {
        checks.Finish();
    }
    return line;
}

// The two descriptors are the caller's ends: the same one twice for a terminal or socket, two
// different ones for pipes.
void CarryBytesBothWays(LinuxLine& line, ChildChecks& checks, int callerSendsOn,
                        int callerReceivesOn) {
    // Holds bytes a cooked terminal would change or act on: CR, LF, the interrupt byte 3 and the
    // erase byte 127, with 255 as the highest value.
    const std::string keys = "in\r\n\x03\x7f\xff";
    WriteAll(callerSendsOn, keys);
    checks.Expect(TakeFromLine(line, keys.size()) == keys, "the caller's bytes arrive");
    // The length is given because the text has a zero byte inside, which would otherwise end it
    // after 4 of its 6 bytes.
    const std::string text = std::string("out\n\0\xff", 6);
    line.Send(text);
    checks.Expect(ReadUpTo(callerReceivesOn, text.size()) == text, "the caller gets the text");
}

[[noreturn]] void RunLineOnTerminalStandardIo(const PseudoTerminal& pty) {
    ChildChecks checks;
    dup2(pty.Slave(), STDIN_FILENO);
    dup2(pty.Slave(), STDOUT_FILENO);
    // Taken after the descriptors are replaced and before the line opens, so it is the state the
    // line finds.
    const StandardIoState found = StandardIoNow();
    {
        const std::unique_ptr<LinuxLine> line = OpenStandardIoLine(checks);
        // Input and output are the same terminal, so the settings read from one describe both.
        const termios raw = SettingsOf(STDIN_FILENO);
        checks.Expect((raw.c_lflag & (ICANON | ECHO | ISIG)) == 0, "standard input is raw");
        checks.Expect((raw.c_oflag & OPOST) == 0, "standard output is raw");
        CarryBytesBothWays(*line, checks, pty.Master(), pty.Master());
        line->Close();
    }
    checks.Expect(SameState(StandardIoNow(), found), "standard input and output are as found");
    checks.Finish();
}

// The caller's end of a stream that has become the child's standard input and output.
struct CallerEnd {
    // Bytes written here arrive on the child's standard input.
    int sendsOn;
    // What the child writes to standard output is read here.
    int receivesOn;
};

// A pipe carries bytes one way, so two are needed. The write end of the first is held only by the
// returned CallerEnd, so closing that one descriptor gives the line an end of file.
CallerEnd ConnectPipes() {
    std::array<int, 2> toLine{};
    std::array<int, 2> fromLine{};
    if (pipe(toLine.data()) != 0 || pipe(fromLine.data()) != 0) {
        // Code 2 tells a failed set-up from a failed check, which gives 1.
        _exit(2);
    }
    dup2(toLine[0], STDIN_FILENO);
    dup2(fromLine[1], STDOUT_FILENO);
    return {toLine[1], fromLine[0]};
}

// One end of the pair serves as both standard input and output, and the caller uses the other for
// both directions.
CallerEnd ConnectSocket() {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()) != 0) {
        _exit(2);
    }
    dup2(ends[0], STDIN_FILENO);
    dup2(ends[0], STDOUT_FILENO);
    return {ends[1], ends[1]};
}

// How the stream is joined to standard input and output, and how the caller ends it.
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
        const std::unique_ptr<LinuxLine> line = OpenStandardIoLine(checks);
        CarryBytesBothWays(*line, checks, caller.sendsOn, caller.receivesOn);
        stream.hangUp(caller);
        // The wait must come first: the loss is recorded only when a wait or a send finds it, and
        // && keeps that order.
        checks.Expect(!line->WaitForByte(kLineStepMs) && Lost(*line),
                      "the end of the caller's stream is a lost carrier");
        line->Close();
    }
    checks.Expect(SameState(StandardIoNow(), found), "standard input and output are as found");
    // F_GETFD gives -1 on a closed descriptor. The line was lent these two and must not close
    // them.
    checks.Expect(fcntl(STDIN_FILENO, F_GETFD) >= 0 && fcntl(STDOUT_FILENO, F_GETFD) >= 0,
                  "standard input and output stay open");
    checks.Finish();
}

TEST(LinuxSerialStandardIoDeathTest, DashOnATerminalIsSetRawAndGivenBack) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ready());
    // The statement runs in a child process, so the replaced descriptors and the changed COM
    // variable vanish with it. The child inherits the open pseudo-terminal and can play both ends.
    EXPECT_EXIT(RunLineOnTerminalStandardIo(pty), ::testing::ExitedWithCode(0), "");
}

class LinuxSerialStreamDeathTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LinuxSerialStreamDeathTest, DashCarriesTheCallAndNoticesItsEnd) {
    EXPECT_EXIT(RunLineOnStreamStandardIo(GetParam()), ::testing::ExitedWithCode(0), "");
}

// The pipe case closes the only write end. The socket case shuts down just the sending half, so
// the line could still send when the loss is found.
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

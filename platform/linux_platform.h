#pragma once

#include <cstddef>
#include <memory>

#include "platform/linux_clock.h"
#include "platform/linux_console.h"
#include "platform/linux_environment.h"
#include "platform/linux_files.h"
#include "platform/linux_line.h"
#include "platform/linux_workers.h"
#include "platform/platform.h"

namespace quivex::platform::host {

// A search's file is read by four threads at most: more gained little on the machines measured,
// were slower to have ready for a session's first search, and would take processors that other
// nodes need.
inline constexpr std::size_t kSearchThreads = 4;

// The real machine. Members are given back in reverse order: the caller's line first, then the
// local terminal.
class LinuxPlatform : private LineOpener {
public:
    LinuxPlatform() = default;
    ~LinuxPlatform() override = default;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;
    Platform& Get() { return platform_; }

private:
    CallerLine& OpenLine(const LineRequest& request) override;

    LinuxClock clock_;
    LinuxConsole console_;
    LinuxSpeaker speaker_{console_};
    LinuxFiles files_;
    LinuxEnvironment environment_;
    LinuxWorkers workers_{kSearchThreads};
    NoLine noLine_;
    std::unique_ptr<LinuxLine> line_;
    Platform platform_{clock_, console_, speaker_, files_, *this, environment_, workers_};
};

}  // namespace quivex::platform::host

#pragma once

// Files that mode 000 is to keep from a door, for tests that may run as root.

#include <sys/types.h>

#include <filesystem>

namespace quivex::testing {

inline constexpr uid_t kUnprivilegedUser = 65534;

// For a test run as root, whom mode 000 does not stop: while this guard stands, the test takes
// an ordinary user's identity (keeping root as its saved one, to come back to), so that the
// door it starts is that user through and through.
class UnprivilegedLaunch {
public:
    explicit UnprivilegedLaunch(bool wanted);
    ~UnprivilegedLaunch();
    UnprivilegedLaunch(const UnprivilegedLaunch&) = delete;
    UnprivilegedLaunch& operator=(const UnprivilegedLaunch&) = delete;
    bool Active() const { return active_; }

private:
    bool active_;
};

bool CanOpenForReading(const std::filesystem::path& path);

// Gives every entry of the folder the modes an unprivileged user needs to read it.
void OpenToEveryone(const std::filesystem::path& folder);

}  // namespace quivex::testing

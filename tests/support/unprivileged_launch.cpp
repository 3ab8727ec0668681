/*
 * Lowers the test process to an ordinary user and back, and helps a test see and set what that
 * user can read.
 */
#include "tests/support/unprivileged_launch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quivex::testing {

namespace fs = std::filesystem;

UnprivilegedLaunch::UnprivilegedLaunch(bool wanted)
    : active_(wanted && setresuid(kUnprivilegedUser, kUnprivilegedUser, 0) == 0) {}

UnprivilegedLaunch::~UnprivilegedLaunch() {
    if (!active_) {
        return;
    }
    if (setresuid(0, 0, 0) != 0) {
        ADD_FAILURE() << "cannot take back the root identity";
    }
    prctl(PR_SET_DUMPABLE, 1);  // a change of identity takes it away
}

bool CanOpenForReading(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open.
    if (fd >= 0) {
        close(fd);
    }
    return fd >= 0;
}

void OpenToEveryone(const fs::path& folder) {
    fs::permissions(folder, fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Setting modes through a link would change its target, perhaps outside the folder.
        if (entry.is_symlink()) {
            continue;
        }
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
}

}  // namespace quivex::testing

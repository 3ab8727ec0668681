/*
 * Removes a half-made file when an interrupt ends the program, and clears out old ones left in a
 * folder. EndOnInterrupt installs the handler; a FileInProgress then records its path in one
 * shared buffer for as long as it lives. There is room for one path, so a second object replaces
 * the first, and the end of either clears it.
 */
#include "platform/linux_file_in_progress.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

namespace quivex::platform::host {
namespace {

namespace fs = std::filesystem;

struct Interrupt {
    int signal;
    const char* name;
};
constexpr std::array<Interrupt, 3> kInterrupts = {{
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
}};

// What the handler uses, made before any signal can come, since it may only call what is safe
// in a signal handler.
std::array<std::array<char, 128>, kInterrupts.size()> messages{};
// An empty string means there is no file to remove.
std::array<char, PATH_MAX> fileInProgress{};

extern "C" void OnInterrupt(int signal) {
    if (fileInProgress[0] != '\0') {
        unlink(fileInProgress.data());
    }
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
        if (kInterrupts[i].signal == signal) {
            const ssize_t ignored = write(2, messages[i].data(), std::strlen(messages[i].data()));
            (void)ignored;
        }
    }
    // Ends at once, without destructors or exit handlers, which could touch state the signal
    // caught halfway through a change.
    _exit(1);
}

// The path is changed with the interrupts held back, so the handler never sees half of one.
void SetFileInProgress(const std::string& path) {
    sigset_t interrupts;
    sigset_t before;
    sigemptyset(&interrupts);
    for (const Interrupt& interrupt : kInterrupts) {
        sigaddset(&interrupts, interrupt.signal);
    }
    // A signal arriving during the copy stays pending until the old mask returns, and then finds
    // the whole new path. Restoring that mask, rather than unblocking, keeps a signal the program
    // had already blocked.
    sigprocmask(SIG_BLOCK, &interrupts, &before);
    const std::size_t length = std::min(path.size(), fileInProgress.size() - 1);
    std::memcpy(fileInProgress.data(), path.data(), length);
    fileInProgress[length] = '\0';
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void EndOnInterrupt(const char* program) {
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
        const std::string message =
            std::string(program) + ": stopped by " + kInterrupts[i].name + "\n";
        // Each message is filled before its handler is installed. Copying at most 127 characters
        // leaves the array's last zero in place, which the handler's strlen relies on.
        std::strncpy(messages[i].data(), message.c_str(), messages[i].size() - 1);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const Interrupt& interrupt : kInterrupts) {
            // Blocks all three during the handler, so a second interrupt cannot cut into the
            // first.
            sigaddset(&action.sa_mask, interrupt.signal);
        }
        sigaction(kInterrupts[i].signal, &action, nullptr);
    }
}

FileInProgress::FileInProgress(const fs::path& file) {
    SetFileInProgress(file.string());
}

FileInProgress::~FileInProgress() {
    SetFileInProgress({});
}

void RemoveLeftOvers(const fs::path& folder,
                     const std::function<bool(std::string_view name)>& isLeftOver,
                     std::chrono::seconds age) {
    std::error_code error;
    // Files must be older than this to go, sparing those another run may still be writing: with an
    // age of 3600 seconds, one written 59 minutes ago stays.
    const auto before = fs::file_time_type::clock::now() - age;
    for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end;
         !error && entry != end; entry.increment(error)) {
        if (!isLeftOver(entry->path().filename().string())) {
            continue;
        }
        // Kept apart from the loop's own error, so a file that cannot be examined or removed is
        // passed over and the scan goes on.
        std::error_code unseen;
        const bool ordinary = entry->is_regular_file(unseen);
        const auto changed = entry->last_write_time(unseen);
        if (!unseen && ordinary && changed < before) {
            fs::remove(entry->path(), unseen);
        }
    }
}

}  // namespace quivex::platform::host

#pragma once

// For a program that writes a file beside its target and renames it into place: no way out
// leaves the unfinished file behind, and one left by a killed run goes with a later run.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace quivex::platform::host {

// SIGINT, SIGTERM and SIGHUP end the program at once with exit code 1 and
// "<program>: stopped by SIGTERM" (and so on) on standard error, the file in progress removed.
void EndOnInterrupt(const char* program);

// The file that an interrupt removes while this object lives; one at a time.
class FileInProgress {
public:
    explicit FileInProgress(const std::filesystem::path& file);
    ~FileInProgress();
    FileInProgress(const FileInProgress&) = delete;
    FileInProgress& operator=(const FileInProgress&) = delete;
};

// Removes the ordinary files of the folder whose names `isLeftOver` accepts and that nothing has
// changed for `age`; a file that cannot be looked at or removed is left as it is.
void RemoveLeftOvers(const std::filesystem::path& folder,
                     const std::function<bool(std::string_view name)>& isLeftOver,
                     std::chrono::seconds age);

}  // namespace quivex::platform::host

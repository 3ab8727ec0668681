#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/linux_file_in_progress.h"

namespace quivex::tools {

// A new file written beside the target and renamed over it, so that a reader of the target sees
// the old file or the new one whole, and writers at once each write their own. Until Commit() it
// is only the file beside, which goes away with the object. BadInput when it cannot be made,
// written or renamed. An interrupt removes the file beside; so does a later FileBeside in the same
// folder once it is an hour old, when a killed run left it.
class FileBeside {
public:
    explicit FileBeside(const std::filesystem::path& target);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    void Write(std::string_view bytes);
    // The new file takes the old one's permissions and its place.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path beside_;
    platform::host::FileInProgress inProgress_;
    std::FILE* out_ = nullptr;
    bool written_ = true;
    bool committed_ = false;
};

}  // namespace quivex::tools

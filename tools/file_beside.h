#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace quivex::tools {

// A new file written beside the target and renamed over it, so that a reader of the target sees
// the old file or the new one whole, and writers at once each write their own. Until Commit() it
// is only the file beside, which goes away with the object. BadInput when it cannot be made,
// written or renamed.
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
    std::FILE* out_;
    bool written_ = true;
    bool committed_ = false;
};

}  // namespace quivex::tools

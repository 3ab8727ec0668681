#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace quivex::testing {

// A new folder of its own under the system's temporary folder, removed with all it holds when
// the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::random_device entropy;
        do {
            path_ =
                std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(entropy()));
        } while (!std::filesystem::create_directories(path_));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quivex::testing

#include "tools/file_beside.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "tools/bad_input.h"

namespace quivex::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 1 << 20;

// A name beside the target that no other writer picks: two imports at once (two nodes) each
// write a file of their own.
fs::path NameBeside(const fs::path& target) {
    static std::random_device entropy;
    const std::uint64_t token = std::uint64_t{entropy()} << 32 | entropy();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(token));
    fs::path beside = target;
    beside += std::string(".") + hex + ".new";
    return beside;
}

// The new file gets the old one's permissions, when there is an old one.
void TakePermissions(const fs::path& old, const fs::path& made, std::error_code& error) {
    const fs::file_status status = fs::status(old, error);
    if (status.type() == fs::file_type::not_found) {
        error.clear();
    } else if (!error) {
        fs::permissions(made, status.permissions(), error);
    }
}

}  // namespace

FileBeside::FileBeside(const fs::path& target)
    : target_(target), beside_(NameBeside(target)), out_(std::fopen(beside_.c_str(), "wbx")) {
    // "x": the file is made here, never someone else's
    if (out_ == nullptr) {
        throw BadInput("cannot create " + beside_.string() + ": " + std::strerror(errno));
    }
    std::setvbuf(out_, nullptr, _IOFBF, kBufferBytes);
}

FileBeside::~FileBeside() {
    if (out_ != nullptr) {
        std::fclose(out_);
    }
    if (!committed_) {
        std::error_code ignored;
        fs::remove(beside_, ignored);
    }
}

void FileBeside::Write(std::string_view bytes) {
    written_ = written_ && std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size();
}

void FileBeside::Commit() {
    const bool closed = std::fclose(std::exchange(out_, nullptr)) == 0;
    std::error_code error;
    if (!written_ || !closed) {
        error = std::error_code(errno, std::generic_category());
    } else {
        TakePermissions(target_, beside_, error);
        if (!error) {
            fs::rename(beside_, target_, error);
        }
    }
    if (error) {
        throw BadInput("cannot write " + target_.string() + ": " + error.message());
    }
    committed_ = true;
}

}  // namespace quivex::tools

#include "tools/file_beside.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "tools/bad_input.h"

namespace quivex::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::string_view kBesideEnd = ".new";
constexpr std::size_t kTokenDigits = 16;
// An import that was killed left its file; one this old is no other import's work in progress.
constexpr std::chrono::hours kLeftOverAge{1};

// A name beside the target that no other writer picks: two imports at once (two nodes) each
// write a file of their own.
fs::path NameBeside(const fs::path& target) {
    static std::random_device entropy;
    const std::uint64_t token = std::uint64_t{entropy()} << 32 | entropy();
    char hex[kTokenDigits + 1];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(token));
    fs::path beside = target;
    beside += std::string(".") + hex + std::string(kBesideEnd);
    return beside;
}

// NAME.<16 hex digits>.new, as NameBeside makes them.
bool IsNameBeside(std::string_view name) {
    if (!name.ends_with(kBesideEnd) || name.size() < kBesideEnd.size() + kTokenDigits + 2) {
        return false;
    }
    name.remove_suffix(kBesideEnd.size());
    const std::string_view token = name.substr(name.size() - kTokenDigits);
    return name[name.size() - kTokenDigits - 1] == '.' &&
           token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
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
    : target_(target), beside_(NameBeside(target)), inProgress_(beside_) {
    platform::host::RemoveLeftOvers(target.parent_path(), IsNameBeside, kLeftOverAge);
    out_ = std::fopen(beside_.c_str(), "wbx");  // "x": the file is made here, never someone else's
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

/*
 * Turns a board's DOS-style file names into paths on this machine and answers questions about, or
 * opens, the files they name. The file calls that take a DOS name resolve it through HostPath on
 * every call, so nothing is cached and a change on disk shows at the next call. Both opening calls
 * end in OpenOrdinary, which hands a checked descriptor to a HostFile that owns it from then on.
 * Failures to open, measure or read are thrown as HostError, while the lookups report a failed
 * stat as false or no value.
 */
#include "platform/linux_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/linux_event_log.h"

namespace quivex::platform::host {
namespace {

// Only ASCII a to z are folded, whatever the locale; other bytes, such as those of accented
// letters, must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// lstat looks at a link itself, so a link whose target is missing still counts as present.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` that names `wanted` without regard to case; the first in byte order when
// several do, so the choice never depends on the order the folder lists them in.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view wanted) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Capitals sort before small letters in byte order, so LOG.TXT is chosen over Log.txt. The
        // name is copied because the entry's memory is good only until the next readdir or
        // closedir.
        if (SameIgnoringCase(name, wanted) && (!best || name < *best)) {
            best = std::string(name);
        }
    }
    closedir(dir);
    return best;
}

std::string Join(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

class HostFile : public InputFile {
public:
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile() override { close(fd_); }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    std::uint64_t Size() override {
        struct stat info {};
        if (fstat(fd_, &info) != 0) {
            throw HostError(std::string("cannot measure the file: ") + std::strerror(errno));
        }
        return static_cast<std::uint64_t>(info.st_size);
    }

    // Reads on until count bytes are in, so a short result means the end of the file: 20 bytes
    // asked at offset 90 of a 100-byte file give 10. pread takes its own offset, so calls share no
    // file position.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n =
                pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                throw HostError(std::string("cannot read the file: ") + std::strerror(errno));
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    int fd_;
};

// Opens without waiting (a FIFO where a file should be must not hang the door) and keeps only
// ordinary files.
std::unique_ptr<InputFile> OpenOrdinary(const std::string& path, int extraFlags) {
    const int fd =
        open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | extraFlags, 0666);
    if (fd < 0) {
        throw HostError("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat info {};
    // Checked on the open descriptor, not the path, so the answer is about the very file that will
    // be read. No HostFile owns the descriptor yet, hence the close before the throw.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw HostError("not an ordinary file: " + path);
    }
    return std::make_unique<HostFile>(fd);
}

}  // namespace

std::string HostPath(std::string_view dosPath) {
    std::vector<std::string_view> parts;
    std::string resolved =
        (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/')) ? "/" : "";
    std::size_t start = 0;
    while (start <= dosPath.size()) {
        std::size_t end = dosPath.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = dosPath.size();
        }
        const std::string_view part = dosPath.substr(start, end - start);
        if (!part.empty()) {
            const std::string exact = Join(resolved, part);
            // An exact match wins over any other spelling. Once a part is not found it is kept as
            // written, and so are the names below it, so a missing file still gets a usable path.
            if (Exists(exact) || part == "." || part == "..") {
                resolved = exact;
            } else {
                const auto found = FindIgnoringCase(resolved, part);
                resolved = Join(resolved, found ? std::string_view(*found) : part);
            }
        }
        start = end + 1;
    }
    return resolved;
}

bool LinuxFiles::FindOrdinaryFile(std::string_view dosPath) {
    struct stat info {};
    return stat(HostPath(dosPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool LinuxFiles::FindAnyFile(std::string_view dosPath) {
    struct stat info {};
    return stat(HostPath(dosPath).c_str(), &info) == 0;
}

std::optional<std::int64_t> LinuxFiles::LastWritten(std::string_view dosPath) {
    struct stat info {};
    if (stat(HostPath(dosPath).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Nanoseconds since the Unix epoch: 5 s and 250 ns give 5000000250.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::unique_ptr<InputFile> LinuxFiles::OpenForReading(std::string_view dosPath) {
    return OpenOrdinary(HostPath(dosPath), 0);
}

// A missing file is made empty, and so is its own folder when that is missing from a folder that
// is there (MWORK in the board's main directory); nothing further up is ever made.
std::unique_ptr<InputFile> LinuxFiles::OpenRecordFile(std::string_view dosPath) {
    const std::string path = HostPath(dosPath);
    const std::size_t slash = path.rfind('/');
    if (!Exists(path) && slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        const std::size_t above = folder.rfind('/');
        // For MWORK/x the parent is the current folder; for /MWORK/x it comes out empty and is
        // read as the root.
        const std::string parent = above == std::string::npos ? "." : folder.substr(0, above);
        if (!Exists(folder) && Exists(parent.empty() ? "/" : parent)) {
            // The result is not looked at, since a folder that could not be made shows up as the
            // HostError of the open below.
            mkdir(folder.c_str(), 0777);
        }
    }
    // O_EXCL makes the open fail, and so throw, if something has appeared at the path since the
    // check.
    return OpenOrdinary(path, Exists(path) ? 0 : O_CREAT | O_EXCL);
}

// The path is already the host's, so it does not go through HostPath.
std::unique_ptr<EventLog> LinuxFiles::OpenEventLog(std::string_view hostPath) {
    return std::make_unique<LinuxEventLog>(std::string(hostPath));
}

}  // namespace quivex::platform::host

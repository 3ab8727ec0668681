#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/event_log.h"

namespace quivex::platform {

// Any failure of a host service that the program cannot carry on from.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class InputFile {
public:
    virtual ~InputFile() = default;
    virtual std::uint64_t Size() = 0;
    // Reads up to `count` bytes at `offset`; fewer only at the end of the file.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) = 0;
};

// File names are given as the board writes them: DOS paths with "\" between folders.
class FileServices {
public:
    virtual ~FileServices() = default;
    // True when the name is an ordinary file (not a folder or device).
    virtual bool FindOrdinaryFile(std::string_view dosPath) = 0;
    // True when anything has the name, an ordinary file or not: a name the board meant as its
    // file that is a folder or a device is no missing file, but one that cannot be read.
    virtual bool FindAnyFile(std::string_view dosPath) { return FindOrdinaryFile(dosPath); }
    // When the name is an ordinary file, the time it was last written, in nanoseconds since
    // 1970; nothing otherwise.
    virtual std::optional<std::int64_t> LastWritten(std::string_view dosPath) = 0;
    // The name as this machine finds the file, for the sysop to read; a machine whose names are
    // the board's own gives it back as it is.
    virtual std::string HostPathOf(std::string_view dosPath) { return std::string(dosPath); }
    // Opens an existing file for reading; throws HostError when it cannot.
    virtual std::unique_ptr<InputFile> OpenForReading(std::string_view dosPath) = 0;
    // Opens a file of records for reading, creating it empty when it is missing; throws HostError
    // when it can do neither. An existing file is never opened for writing.
    virtual std::unique_ptr<InputFile> OpenRecordFile(std::string_view dosPath) = 0;
    // The log at a path of this machine (not a board's DOS name), appended to and created when
    // missing; a log that cannot be opened takes every line and keeps none.
    virtual std::unique_ptr<EventLog> OpenEventLog(std::string_view hostPath) = 0;
};

}  // namespace quivex::platform

#pragma once

#include <string>

#include "platform/file_services.h"

namespace quivex::platform::host {

// "\" in a board's file name separates folders, as "/" does here; a name that is not there exactly
// as written is looked up folder by folder without regard to case, the way DOS finds it.
std::string HostPath(std::string_view dosPath);

class LinuxFiles : public FileServices {
public:
    bool FindOrdinaryFile(std::string_view dosPath) override;
    bool FindAnyFile(std::string_view dosPath) override;
    std::optional<std::int64_t> LastWritten(std::string_view dosPath) override;
    std::string HostPathOf(std::string_view dosPath) override { return HostPath(dosPath); }
    std::unique_ptr<InputFile> OpenForReading(std::string_view dosPath) override;
    std::unique_ptr<InputFile> OpenRecordFile(std::string_view dosPath) override;
    std::unique_ptr<EventLog> OpenEventLog(std::string_view hostPath) override;
};

}  // namespace quivex::platform::host

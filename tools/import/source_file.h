#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace quivex::import {

// The source opened for reading; UserBaseError naming the reason when it cannot be.
std::ifstream OpenSource(const std::filesystem::path& source);

// Up to `count` bytes from the start of the source.
std::string ReadHead(const std::filesystem::path& source, std::size_t count);

// Calls `each` with every record of `recordSize` bytes, in order and numbered from 0, reading a
// block of records at a time. UserBaseError when the source cannot be read or does not end on a
// record boundary (`records` names them for the message, as in "1024-byte user.lst records").
void ForEachRecord(const std::filesystem::path& source, std::size_t recordSize,
                   std::string_view records,
                   const std::function<void(std::string_view record, std::size_t index)>& each);

}  // namespace quivex::import

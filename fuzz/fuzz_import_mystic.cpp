// Mystic's users.dat of any bytes, through its importer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quivex::fuzz::CheckImport(quivex::import::UserBaseKind::kMystic, "users.dat",
                              std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

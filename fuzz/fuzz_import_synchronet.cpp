// Synchronet's user.tab or pre-3.20 user.dat of any bytes, through its importer: the first byte
// picks the layout (even: user.tab, odd: user.dat), the rest is the file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    quivex::fuzz::CheckImport(quivex::import::UserBaseKind::kSynchronet,
                              data[0] % 2 == 0 ? "user.tab" : "user.dat", file);
    return 0;
}

// The CHAIN.TXT reader over any bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/drop_file_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckDropFileReader(quivex::DropFileKind::kChainTxt, data, size);
    return 0;
}

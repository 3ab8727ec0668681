#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/drop_file_kind.h"
#include "state/session_values.h"
#include "text/text_reads.h"

namespace quivex {

// Reads a drop file of that kind as every board writes it; a file that ends too soon, or a line
// without a value the kind allows, is a RunTimeError naming the kind, the line and the fault
// (TRIBBS.SYS keeps its own rules: a number line without a number reads as 0).
SessionValues ReadDropFileValues(DropFileKind kind, TextReader& file);
SessionValues ReadDropFileValues(DropFileKind kind, std::string_view text);

}  // namespace quivex

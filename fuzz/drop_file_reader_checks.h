#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "session/drop_file_kind.h"
#include "session/drop_file_readers.h"
#include "text/run_time_error.h"

// What a read of a drop file gave: its values, or the error's text.
struct DropFileOutcome {
    std::optional<quivex::SessionValues> values;
    std::string error;
    bool operator==(const DropFileOutcome&) const = default;
};

// Values the session can run with: a remote caller always has a rate, flow control comes only
// from TRIBBS.SYS and the DOOR32.SYS fields only from that file, a node is never negative, and
// the board's name is there exactly when the kind has it.
inline void RequireUsable(quivex::DropFileKind kind, const quivex::SessionValues& values) {
    using quivex::DropFileKind;
    const bool door32 = kind == DropFileKind::kDoor32Sys;
    Require(!values.remote || values.baudRate != 0);
    Require(values.flowControl == 0 ||
            (kind == DropFileKind::kTribbsSys && values.flowControl == 2));
    Require(values.door32CommType.has_value() == door32);
    Require(values.door32Handle.has_value() == door32);
    Require(!values.door32CommType || (*values.door32CommType >= 0 && *values.door32CommType <= 2));
    Require(!values.node || *values.node >= 0);
    if (!door32) {
        Require(values.boardName.has_value() == (kind != DropFileKind::kDoorSys));
    }
}

// Reads the text; any failure must be the run-time error, and its text names the kind and line.
inline DropFileOutcome ReadOutcome(quivex::DropFileKind kind, std::string_view text) {
    try {
        const quivex::SessionValues values = quivex::ReadDropFileValues(kind, text);
        RequireUsable(kind, values);
        return {values, {}};
    } catch (const quivex::RunTimeError& error) {
        const std::string named = std::string(quivex::DropFileKindName(kind)) + " line ";
        Require(std::string_view(error.what()).starts_with(named));
        return {std::nullopt, error.what()};
    }
}

// The same file with CR LF for every line feed.
inline std::string WithCarriageReturns(std::string_view text) {
    std::string dos;
    for (const char c : text) {
        dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return dos;
}

// A drop file of that kind made of any bytes: read as above, nothing after a Ctrl-Z read, and a
// file with line feeds alone read as the same file with CR LF.
inline void CheckDropFileReader(quivex::DropFileKind kind, const std::uint8_t* data,
                                std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const DropFileOutcome outcome = ReadOutcome(kind, text);
    Require(ReadOutcome(kind, text + '\x1a' + text) == outcome);
    if (std::find(text.begin(), text.end(), '\r') == text.end()) {
        Require(ReadOutcome(kind, WithCarriageReturns(text)) == outcome);
    }
}

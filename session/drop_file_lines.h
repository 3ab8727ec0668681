#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/drop_file_kind.h"
#include "text/number_rules.h"
#include "text/text_reads.h"

namespace quivex {

// The text without the blanks and tabs around it.
std::string Trimmed(std::string_view text);

// A drop file's node line: the node when the line holds a whole number, none otherwise (the node
// is only ever shown, so a board's odd value there never stops a session).
std::optional<std::int32_t> NodeNumber(std::string_view line);

// One of a line's accepted words (any case) and the value it stands for.
struct LineWord {
    std::string_view word;
    int value;
};

// The lines of a drop file, numbered from 1, each with its blanks trimmed, read up to the last
// line the reader looks at. A line that is missing or does not hold what it must is the error.
class DropFileLines {
public:
    DropFileLines(DropFileKind kind, TextReader& file, int lastLine);

    // The line's text; a file that ends before it is the error.
    const std::string& Text(int line) const;
    // The line's text, or an empty text when the file ends before it.
    std::string TextIfAny(int line) const;
    // A decimal number alone on the line (a fraction rounded), in the field's range.
    std::int32_t Number(int line, NumberWidth width) const;
    std::int16_t Number16(int line) const;
    // Seconds on the line, as whole minutes (a part minute dropped).
    std::int16_t SecondsAsMinutes(int line) const;
    // A number followed by nothing or by a blank or comma and more ("38400 BAUD,N,8,1").
    std::int32_t LeadingNumber(int line, NumberWidth width) const;
    // "COM<n>" with or without a colon: n, 0 for a local caller.
    std::int16_t ComPort(int line) const;
    // The value of the line's word among these; any other text is the error.
    int OneOf(int line, std::initializer_list<LineWord> words) const;
    // Whether the line is this word (given in upper case), in any case.
    bool Is(int line, std::string_view word) const;

private:
    [[noreturn]] void Fail(int line, std::string_view what) const;
    std::int32_t NumberIn(int line, std::string_view text, NumberWidth width) const;

    DropFileKind kind_;
    std::vector<std::string> lines_;
};

// A drop file read field by field with the text-file reads, as TRIBBS.SYS always was: a number
// field with more text after a blank leaves that text as the next line. Counts the lines for
// the error text.
class DropFileFields {
public:
    DropFileFields(DropFileKind kind, TextReader& file) : kind_(kind), file_(file) {}

    // The next whole line, blanks kept; a file already ended is the error.
    std::string Line();
    // The next number field by the number rules (no number reads as 0; out of range the error).
    std::int32_t NumberField(NumberWidth width);
    // Reads past lines nobody uses, each of which must be there.
    void Skip(int count);
    // The next line if the file has one, else an empty text; never an error.
    std::string LineIfAny();

private:
    template <typename Read>
    auto NextField(Read read);

    DropFileKind kind_;
    TextReader& file_;
    int line_ = 0;
};

}  // namespace quivex

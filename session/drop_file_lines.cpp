/*
 * Gives the drop file readers two ways through a TextReader, with failures reported by file kind
 * and line. DropFileLines takes in its lines at construction, so they can then be asked for in any
 * order and more than once. DropFileFields moves along with the reader, so its calls must follow
 * the order of the file. Failed checks in both end in FailDropFileLine, which throws a
 * RunTimeError.
 */
#include "session/drop_file_lines.h"

#include <limits>
#include <string>

#include "text/run_time_error.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::string_view kFileEnds = "the file ends before this line";
constexpr std::size_t kQuotedLength = 40;  // enough to recognise a line in the sysop's log
constexpr int kMaxNodeDigits = 9;          // any such number fits 32 bits
constexpr int kSecondsPerMinute = 60;
constexpr std::string_view kComPrefix = "COM";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Empty text is refused, which also rules out a lone sign and a "COM" without a number.
bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return !text.empty();
}

// A sign, digits, then a point and more digits if any: the numbers boards write, padded or not.
bool IsDecimalNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    // Without a point, find returns npos and whole is the entire text. "12.5" and "12." pass; ".5"
    // fails for want of whole digits, and "1.2.3" because its fraction is "2.3".
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    return AllDigits(whole) && (fraction.empty() || AllDigits(fraction));
}

// A text of 40 characters is quoted whole; a longer one is cut to its first 40 and marked with
// dots.
std::string Quoted(std::string_view text) {
    if (text.size() <= kQuotedLength) {
        return "\"" + std::string(text) + "\"";
    }
    return "\"" + std::string(text.substr(0, kQuotedLength)) + "...\"";
}

std::string WordList(std::initializer_list<LineWord> words) {
    std::string list;
    for (const LineWord& word : words) {
        list += (list.empty() ? "" : ", ") + std::string(word.word);
    }
    return list;
}

// The error text tells the sysop's log which file, which line and what was wrong with it.
[[noreturn]] void FailDropFileLine(DropFileKind kind, int line, std::string_view what) {
    throw RunTimeError(std::string(DropFileKindName(kind)) + " line " + std::to_string(line) +
                       ": " + std::string(what));
}

}  // namespace

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // For "  ab " the first is 2 and the last 3, giving a length of 2. Some other character is
    // known to exist here, so the second search cannot fail.
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::optional<std::int32_t> NodeNumber(std::string_view line) {
    const std::string text = Trimmed(line);
    // The digit limit keeps std::stoi from overflowing: the largest text let through is 999999999.
    // Leading zeros count towards it, and "-1" gives no node because of its sign.
    if (!AllDigits(text) || text.size() > kMaxNodeDigits) {
        return std::nullopt;
    }
    return std::stoi(text);
}

// A short file is no error here. It becomes one when Text is asked for a line that is not there,
// so a reader may treat late lines as optional.
DropFileLines::DropFileLines(DropFileKind kind, TextReader& file, int lastLine) : kind_(kind) {
    while (static_cast<int>(lines_.size()) < lastLine && !file.AtEndOfFile()) {
        lines_.push_back(Trimmed(file.ReadLine()));
    }
}

void DropFileLines::Fail(int line, std::string_view what) const {
    FailDropFileLine(kind_, line, what);
}

const std::string& DropFileLines::Text(int line) const {
    if (line > static_cast<int>(lines_.size())) {
        Fail(line, kFileEnds);
    }
    // Lines count from 1 and the vector from 0, so callers pass 1 or more. The reference stays
    // good for the life of the object, as lines_ does not change after construction.
    return lines_[static_cast<std::size_t>(line - 1)];
}

std::string DropFileLines::TextIfAny(int line) const {
    return line > static_cast<int>(lines_.size()) ? std::string() : Text(line);
}

std::int32_t DropFileLines::NumberIn(int line, std::string_view text, NumberWidth width) const {
    // This check comes first because the number rules read text without a number as 0, which would
    // hide a damaged line.
    if (!IsDecimalNumber(text)) {
        Fail(line, Quoted(text) + " is not a number");
    }
    try {
        return FieldValue(ScanNumber(text), width);
    } catch (const RunTimeError&) {
        Fail(line, Quoted(text) + " is out of range");
    }
}

std::int32_t DropFileLines::Number(int line, NumberWidth width) const {
    return NumberIn(line, Text(line), width);
}

std::int16_t DropFileLines::Number16(int line) const {
    return static_cast<std::int16_t>(Number(line, NumberWidth::k16));
}

std::int16_t DropFileLines::SecondsAsMinutes(int line) const {
    // The division is done in 32 bits and checked before narrowing: 90 seconds give 1 minute,
    // while 1966080 give 32768, one too many for 16 bits.
    const std::int32_t minutes = Number(line, NumberWidth::k32) / kSecondsPerMinute;
    if (minutes < std::numeric_limits<std::int16_t>::min() ||
        minutes > std::numeric_limits<std::int16_t>::max()) {
        Fail(line, Quoted(Text(line)) + " is out of range as minutes");
    }
    return static_cast<std::int16_t>(minutes);
}

std::int32_t DropFileLines::LeadingNumber(int line, NumberWidth width) const {
    const std::string& text = Text(line);
    // Without a blank or comma the whole line is taken. A line that starts with one leaves empty
    // text, which NumberIn refuses.
    return NumberIn(line, std::string_view(text).substr(0, text.find_first_of(" ,")), width);
}

std::int16_t DropFileLines::ComPort(int line) const {
    const std::string text = UpperCased(Text(line));
    // A view into text, which therefore has to be a named local that outlives it.
    std::string_view port(text);
    if (port.ends_with(':')) {
        port.remove_suffix(1);
    }
    if (!port.starts_with(kComPrefix) || !AllDigits(port.substr(kComPrefix.size()))) {
        Fail(line, Quoted(Text(line)) + " is not COM<n> or COM<n>:");
    }
    return static_cast<std::int16_t>(
        NumberIn(line, port.substr(kComPrefix.size()), NumberWidth::k16));
}

// Only the line is put in upper case, so the words in the list must be given in capitals.
int DropFileLines::OneOf(int line, std::initializer_list<LineWord> words) const {
    const std::string text = UpperCased(Text(line));
    for (const LineWord& word : words) {
        if (text == word.word) {
            return word.value;
        }
    }
    Fail(line, Quoted(Text(line)) + " is not one of " + WordList(words));
}

bool DropFileLines::Is(int line, std::string_view word) const {
    return UpperCased(Text(line)) == word;
}

template <typename Read>
auto DropFileFields::NextField(Read read) {
    ++line_;
    if (file_.AtEndOfFile()) {
        FailDropFileLine(kind_, line_, kFileEnds);
    }
    try {
        return read();
    } catch (const RunTimeError& error) {
        // Rethrown with the kind and line in front, since the reader's own error carries neither.
        FailDropFileLine(kind_, line_, error.what());
    }
}

std::string DropFileFields::Line() {
    return NextField([this] { return file_.ReadLine(); });
}

std::int32_t DropFileFields::NumberField(NumberWidth width) {
    return NextField([this, width] { return file_.ReadNumberField(width); });
}

void DropFileFields::Skip(int count) {
    for (int i = 0; i < count; ++i) {
        Line();
    }
}

std::string DropFileFields::LineIfAny() {
    // Looking for the end first keeps Line from turning a missing line into an error.
    return file_.AtEndOfFile() ? std::string() : Line();
}

}  // namespace quivex

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_services.h"
#include "text/number_rules.h"

namespace quivex {

// Reads a board's text file front to back by its field rules. The file ends at its last byte or
// at the first Ctrl-Z. A line ends at a carriage return (with the line feed after it, if any)
// or at a line feed alone, as Linux writes them; a carriage return right after a line feed does
// not end a line. Every read that finds the file already ended is a run-time error, and so is
// a line longer than 64 KiB: no board writes one, and a huge file is read no further.
class TextReader {
public:
    static constexpr std::size_t kLongestLine = 64 * 1024;

    explicit TextReader(std::unique_ptr<platform::InputFile> file);
    // Reads a text held in memory, such as a line typed at the keyboard.
    static TextReader OverText(std::string_view text);

    bool AtEndOfFile();
    // Every byte up to the line end, blanks kept, NUL bytes dropped.
    std::string ReadLine();
    // A text in double quotes, or the text up to a comma or line end with its blanks trimmed.
    std::string ReadTextField();
    std::int32_t ReadNumberField(NumberWidth width);

private:
    int Peek();
    void Take();
    bool AtLineEnd();
    void TakeLineEnd();
    bool AtCarriageReturnAfterLineFeed();
    void SkipBlanks();
    void TakeFieldEnd();
    void RequireMore();
    std::string ReadQuotedText();
    std::string ReadPlainText();

    std::unique_ptr<platform::InputFile> file_;
    std::uint64_t offset_ = 0;
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
    int previous_ = -1;
    std::size_t lineLength_ = 0;  // bytes taken since the last line-end byte
    bool ended_ = false;
};

}  // namespace quivex

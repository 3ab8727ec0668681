/*
 * Splits a byte stream into lines and fields with one byte of lookahead: Peek shows the next byte,
 * refilling the buffer when it is used up, and Take consumes it and remembers it in previous_. The
 * line-end tests depend on previous_, so bytes must be consumed through Take. The public reads
 * gather bytes up to a delimiter and consume that too, so that the next read starts on the
 * following field or line.
 */
#include "text/text_reads.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "text/run_time_error.h"

namespace quivex {
namespace {

constexpr int kCtrlZ = 26;
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;

// Holds its own copy of the text, so the caller's may go away while the reader lives.
class TextInMemory : public platform::InputFile {
public:
    explicit TextInMemory(std::string_view text) : text_(text) {}
    std::uint64_t Size() override { return text_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override {
        if (offset >= text_.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(count, text_.size() - offset);
        std::memcpy(buffer, text_.data() + offset, n);
        return n;
    }

private:
    std::string text_;
};

}  // namespace

TextReader::TextReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

TextReader TextReader::OverText(std::string_view text) {
    return TextReader(std::make_unique<TextInMemory>(text));
}

int TextReader::Peek() {
    if (ended_) {
        return -1;
    }
    if (bufferStart_ == bufferEnd_) {
        bufferStart_ = 0;
        bufferEnd_ = file_->ReadAt(offset_, buffer_.data(), buffer_.size());
        offset_ += bufferEnd_;
        if (bufferEnd_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    const int byte = buffer_[bufferStart_];
    if (byte == kCtrlZ) {
        ended_ = true;  // nothing after it is ever read
        return -1;
    }
    return byte;
}

// Needs a byte left to take, which callers establish through Peek or a line-end test. A line of
// 65536 bytes passes; one more byte throws, unless it ends the line.
void TextReader::Take() {
    previous_ = Peek();
    ++bufferStart_;
    if (previous_ == kLineFeed || previous_ == kCarriageReturn) {
        lineLength_ = 0;
    } else if (++lineLength_ > kLongestLine) {
        throw RunTimeError("a line is longer than " + std::to_string(kLongestLine) +
                           " bytes; the file is read no further");
    }
}

bool TextReader::AtEndOfFile() {
    return Peek() < 0;
}

bool TextReader::AtCarriageReturnAfterLineFeed() {
    return Peek() == kCarriageReturn && previous_ == kLineFeed;
}

bool TextReader::AtLineEnd() {
    const int next = Peek();
    return next == kLineFeed || (next == kCarriageReturn && previous_ != kLineFeed);
}

void TextReader::TakeLineEnd() {
    const bool carriageReturn = Peek() == kCarriageReturn;
    Take();
    if (carriageReturn && Peek() == kLineFeed) {
        Take();
        // In "A\r\n\r\nB" the second carriage return would otherwise seem to follow a line feed
        // and so not end a line; ReadLine would then return it as text instead of an empty line.
        previous_ = kCarriageReturn;  // that line feed belongs to the line end, not to the text
    }
}

void TextReader::SkipBlanks() {
    while (Peek() == ' ') {
        Take();
    }
}

// Blanks after a field, then the comma or the line end that closes it.
void TextReader::TakeFieldEnd() {
    SkipBlanks();
    if (Peek() == ',') {
        Take();
    } else if (AtLineEnd()) {
        TakeLineEnd();
    }
}

void TextReader::RequireMore() {
    if (AtEndOfFile()) {
        throw RunTimeError("read past the end of a text file");
    }
}

std::string TextReader::ReadLine() {
    RequireMore();
    std::string line;
    while (!AtEndOfFile()) {
        if (AtLineEnd()) {
            TakeLineEnd();
            break;
        }
        if (Peek() != 0) {
            line += static_cast<char>(Peek());
        }
        Take();
    }
    return line;
}

std::string TextReader::ReadTextField() {
    SkipBlanks();
    // Checked after the blanks, so a file with only blanks left counts as ended.
    RequireMore();
    return Peek() == '"' ? ReadQuotedText() : ReadPlainText();
}

// Commas and line ends inside the quotes are text; without a closing quote the field runs on to
// the end of the file.
std::string TextReader::ReadQuotedText() {
    Take();
    std::string text;
    while (!AtEndOfFile() && Peek() != '"') {
        text += static_cast<char>(Peek());
        Take();
    }
    if (!AtEndOfFile()) {
        Take();
    }
    TakeFieldEnd();
    return text;
}

std::string TextReader::ReadPlainText() {
    std::string text;
    while (!AtEndOfFile()) {
        if (Peek() == ',') {
            Take();
            break;
        }
        if (AtLineEnd()) {
            TakeLineEnd();
            break;
        }
        if (Peek() != 0 && !AtCarriageReturnAfterLineFeed()) {
            text += static_cast<char>(Peek());
        }
        Take();
    }
    // For a text of blanks only, the first search gives npos and everything is erased; the second
    // then gives npos + 1 = 0, which erases nothing more.
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::int32_t TextReader::ReadNumberField(NumberWidth width) {
    SkipBlanks();
    RequireMore();
    std::string text;
    while (!AtEndOfFile() && Peek() != ' ' && Peek() != ',' && !AtLineEnd()) {
        if (!AtCarriageReturnAfterLineFeed()) {
            text += static_cast<char>(Peek());
        }
        Take();
    }
    // Only blanks and one delimiter go with the number: from "12 34" this read takes 12, and the
    // next field starts at 34.
    TakeFieldEnd();
    return FieldValue(ScanNumber(text), width);
}

}  // namespace quivex

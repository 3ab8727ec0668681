// The sysop's log: what a line holds of the texts from outside the door.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log/session_log.h"

namespace quivex {
namespace {

// Stands in for the log's output: it copies each line into a vector the test owns. SessionLog
// takes ownership of the sink, so the test reads the lines through its own vector, which is
// declared before the log and so outlives the reference kept here.
class KeptLines : public platform::EventLog {
public:
    explicit KeptLines(std::vector<std::string>& lines) : lines_(lines) {}
    void Append(std::string_view line) override { lines_.emplace_back(line); }

private:
    std::vector<std::string>& lines_;
};

// `logged` includes the quotation marks that Quoted puts round the text.
struct Shown {
    std::string text;
    std::string logged;
};

TEST(LogText, IsUtf8WithNoControlByteAGlyphForEachByteOver127) {
    // The texts are code page 437 bytes, so 0x81 comes out as ü. The "\x9b" literal is split
    // because a hex escape would otherwise take in the 2 that follows it.
    const Shown cases[] = {
        {"Z\x81rich", "\"Zürich\""},
        {"\x9b"
         "2J",
         "\"¢2J\""},  // a C1 CSI on an 8-bit terminal: logged as its glyph
        {"\x1b[2J\x07\x7f", "\"\\x1b[2J\\x07\\x7f\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"\xC9\xCD\xBB \xFF", "\"╔═╗ \xC2\xA0\""},  // 255, a no-break space
    };
    for (const Shown& c : cases) {
        EXPECT_EQ(Quoted(c.text), c.logged);
    }
}

TEST(LogText, NoC1ByteIsEverWritten) {
    std::string every;
    // An int counter, since an unsigned char would wrap to 0 after 255 and never end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    const std::string logged = Quoted(every);
    // In UTF-8, U+0080-U+009F would be C2 80 to C2 9F; the bytes themselves must not stand alone.
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // Where char is signed, the UTF-8 bytes above 127 would be negative and count as below
        // 0x20.
        const auto byte = static_cast<unsigned char>(logged[i]);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "at " << i;
        if (byte == 0xC2 && i + 1 < logged.size()) {
            const auto next = static_cast<unsigned char>(logged[i + 1]);
            EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "a C1 control at " << i;
        }
    }
}

TEST(LogText, ALineHoldsAt512BytesOfCallerTextAndCountsTheRest) {
    std::vector<std::string> lines;
    SessionLog log(std::make_unique<KeptLines>(lines));
    // The limit counts bytes before escaping: 512 of them are kept, which leaves 7340032 - 512 =
    // 7339520.
    log.Search(std::string(7'340'032, '\x01'), 10, 0, 1.0);
    log.PauseAnswer(std::string(600, 'y'));
    log.End("error: DOOR32.SYS line 3: \"" + std::string(1000, 'a') + "\" is not a number");
    // Name and alias run out of room together: 511 bytes of the name stay, 89 are counted, and
    // even the one-byte alias is only counted. The folder path and the line text stay whole.
    log.Start({.dropFile = std::string(300, 'd'),
               .kind = "DOOR32.SYS",
               .node = "1",
               .name = std::string(600, 'n'),
               .alias = "x",
               .line = "socket 5"});

    ASSERT_EQ(lines.size(), 4u);
    for (std::string& line : lines) {
        // The search starts at 5 to pass the blank after "node", so the cut ends behind the node's
        // own blank.
        line.erase(0, line.find(' ', 5) + 1);  // "node N", as the next case has it
    }
    std::string escapes;
    for (int i = 0; i < 512; ++i) {
        escapes += "\\x01";
    }
    EXPECT_EQ(lines[0],
              "search \"" + escapes + "\" ... 7339520 more bytes read 10 listed 0 in 1 ms");
    EXPECT_EQ(lines[1], "pause answered \"" + std::string(512, 'y') + "\" ... 88 more bytes");
    // The text before the a's is 27 bytes, its quotation mark included. With the 17 bytes after
    // them it makes 1044, and 1044 - 512 = 532.
    EXPECT_EQ(lines[2], "end error: DOOR32.SYS line 3: \"" + std::string(512 - 27, 'a') +
                            " ... 532 more bytes");
    // The texts from the drop file share the room; the door's own are whole.
    EXPECT_EQ(lines[3], "start \"" + std::string(300, 'd') + "\" (DOOR32.SYS) name \"" +
                            std::string(511, 'n') +
                            "\" ... 89 more bytes alias \"\" ... 1 more bytes level 0 time left 0 "
                            "min ansi no line \"socket 5\"");
}

TEST(LogLine, StartsWithTheNodeOnceTheStartLineNamesIt) {
    std::vector<std::string> lines;
    SessionLog log(std::make_unique<KeptLines>(lines));
    // An end line may come before any start line. It carries "-" for the node, and the log still
    // takes a start and a second end after it.
    log.End("error: before the start");
    log.Start({.dropFile = "/bbs/node7/door32.sys",
               .kind = "DOOR32.SYS",
               .node = "7",
               .name = "Ann",
               .alias = "AN",
               .level = 30,
               .minutesLeft = 45,
               .ansi = true,
               .line = "socket 5"});
    log.PauseAnswer("n");
    log.End("quit");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "node - end error: before the start",
                         "node 7 start \"/bbs/node7/door32.sys\" (DOOR32.SYS) name \"Ann\" alias "
                         "\"AN\" level 30 time left 45 min ansi yes line \"socket 5\"",
                         "node 7 pause answered \"n\"", "node 7 end quit"}));
}

}  // namespace
}  // namespace quivex

#pragma once

// Every text the door may show the sysop and send the caller, to tell a session that says only
// its own texts (and the listing lines of the board's records) from one that says anything else.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_harness.h"

namespace quivex::testing {

inline constexpr char kErrorFarewell[] = "Error! Exiting program!";
inline constexpr char kMissingConfig[] = "I can not find the QUIVEX.CFG, Configuration file!";
inline constexpr char kBadPort[] = "Incorrect port Address and IRQ information!";
inline constexpr char kExpiredFarewell[] = "Your BBS time has expired! Returning to ";
inline constexpr char kTimeoutFarewell[] = "\x1b[37mKeyboard input timeout! Returning to ";
inline constexpr char kTimeWarning[] = "Your BBS time is about to expire!";
inline constexpr char kRedo[] = "Redo from start";
// The sysop's screen alone shows why the door ended: the reason as the log gives it after the
// error exit, the folder searched after the early stop.
inline constexpr std::array<std::string_view, 2> kSysopNoteForms = {"error: ", "(searched "};
inline constexpr std::array<const char*, 7> kHelpLines = {
    "You may enter any reasonably correct spelling of a [Name or partial Name],",
    "[$Alias], or [@City]. Only the closest matches will be displayed. You may",
    "make another attempt with alternate spelling until you find the name you",
    "seek. UPPER or lower case may be used with equal results. Leading flags are",
    "required for '$'= Alias and '@' = City searches.",
    "You may make Security Level searches by preceding the number with '#'. Put",
    "a '+' (equal or greater than), or '-' (less than) after it to amplify.",
};

// What a session is answered: the queries one by one, then "q" once they are used up; each
// query's page pauses are answered "y" `pagesSeen` times, then "n".
struct CallerScript {
    std::vector<std::string> queries;
    int pagesSeen = 0;
};

std::string TrimmedRight(std::string text);

class ProgramTexts {
public:
    // The texts of a board of that name whose users file holds those bytes, with the prompts
    // followed by what the script types.
    ProgramTexts(const std::string& boardName, std::string_view usersFile,
                 const CallerScript& script);

    // The first row of the screen that is none of the program's texts, if any.
    std::optional<int> StrayRow(const TerminalScreen& screen) const;
    // The first piece of what the caller was sent that is none of the program's texts, if any.
    std::optional<std::string> StrayPiece(std::string_view sent) const;
    // Whether the last row shown is the last of a text that ends the program, or of the sysop's
    // note that follows it.
    bool EndsTheScreen(const TerminalScreen& screen) const;

private:
    void Add(std::string_view text);
    void AddQuestions(const std::vector<std::string>& queries);

    std::set<std::string> rows_;
    std::set<std::string> pieces_;
    std::set<std::string> ends_;
};

}  // namespace quivex::testing

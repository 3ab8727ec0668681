/*
 * Turns a command line that asks about the program itself into finished text for the caller to
 * print, and leaves everything else to the session.
 */
#include "session/command_line.h"

#include "quivex_version.h"

namespace quivex {
namespace {

constexpr char kHelp[] =
    "Usage: quivex [/L]\n"
    "       quivex --help | -h\n"
    "       quivex --version | -V\n"
    "\n"
    "Quivex is a door for bulletin-board systems: the board starts it for one caller, in the\n"
    "folder that holds QUIVEX.CFG, and the caller looks up the board's users by name, alias,\n"
    "city or security level. /L starts a local session on this terminal.\n"
    "\n"
    "It reads the drop file the board writes (QUIVEX_DROPFILE names it; otherwise the newest\n"
    "of the drop-file folder's), the users file MWORK/USERS.DAT under the board's folder, and\n"
    "QUIVEX_BOARD, QUIVEX_LOG, QUIVEX_COMn and QUIVEX_TELNET from its environment.\n"
    "\"quivex-users check\", run in the door's folder, tells what it would find there.\n"
    "The door ends with exit status 0 on every path. See quivex(1).\n";

}  // namespace

std::optional<std::string> CommandLineAnswer(const std::vector<std::string_view>& args) {
    // The option must stand alone: "--help /L" has two arguments and gets no answer, and neither
    // does an empty list.
    if (args.size() != 1) {
        return std::nullopt;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        return kHelp;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        // Starting from a std::string makes each + append text; two plain C strings could not be
        // added.
        return std::string("quivex ") + QUIVEX_VERSION + " (commit " + QUIVEX_COMMIT + ")\n";
    }
    return std::nullopt;
}

}  // namespace quivex

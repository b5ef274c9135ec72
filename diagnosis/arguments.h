// LAUNCHCK.EXE's own command line:
//   LAUNCHCK.EXE [--launcher PATH] [--start-in DIR] [--try] [--report FILE] [-- TAIL...]
//   LAUNCHCK.EXE [...] --command-line TEXT
// Read as bytes of the ANSI code page, so that the paths are those the launcher would see.
#ifndef LAUNCH_DIAGNOSIS_ARGUMENTS_H
#define LAUNCH_DIAGNOSIS_ARGUMENTS_H

#include "launcher.h"

#include <optional>
#include <string>

namespace diag {

struct Arguments {
    std::string launcher, startIn, report; // "" when not given
    bool startForReal = false;             // --try
    bool help = false;
    bool version = false; // --version
    // "--command-line TEXT": everything after "--command-line " to the end, as it stands: the
    // whole command line LAUNCH.EXE would get.
    std::optional<std::string> commandLine;
    // "-- TAIL...": everything after "--" and the blanks after it, as it stands.
    std::string tail;
    std::string error; // a usage error, in one line; "" when there is none
};

// Reads the arguments, given the command line past the program's name and the blanks after it
// (FindArgumentTail of the launcher). Arguments are split as the C runtime does: blanks
// separate, quotes group, backslashes escape quotes; a lead byte takes the next byte with it.
Arguments ReadArguments(const char *afterName, const LeadByteTable &leadBytes);

extern const char Usage[];

} // namespace diag

#endif

// LAUNCHCK.EXE's own command line; see arguments.h.
#include "arguments.h"

#include <vector>

namespace diag {

const char Usage[] =
    "Usage: LAUNCHCK.EXE [--launcher PATH] [--start-in DIR] [--try] [--report FILE] [-- TAIL...]\n"
    "Tells what LAUNCH.EXE would do on this machine, and why, without starting anything.\n"
    "Run it from any folder, as the user who has the problem, without \"Run as administrator\".\n"
    "  --launcher PATH    the LAUNCH.EXE to examine (default: the one beside LAUNCHCK.EXE)\n"
    "  --start-in DIR     the folder it is started in (default: LAUNCH.EXE's own folder)\n"
    "  --try              also make the start request for real, as LAUNCH.EXE would\n"
    "  --report FILE      where the report goes (default: launchck-report.txt beside LAUNCHCK)\n"
    "  -- TAIL...         what follows LAUNCH.EXE on its command line, such as EDITOR\n"
    "  --command-line TEXT  the whole command line LAUNCH.EXE would get (the rest of the line)\n"
    "  --version          print LAUNCHCK's version\n"
    "  --help, -h, /?     this text\n"
    "Exit code: 0 nothing stands in the way, 1 something does, 2 a usage error.";

namespace {

struct Word {
    std::string text;
    // Index just past the word's last byte, which is the blank after it or the line's size. The
    // raw-rest options cut the line from here.
    std::size_t end; // where it ends in the command line
};

bool Blank(unsigned char c) {
    return c == ' ' || c == '\t';
}

// The next argument from position at, or nothing at the end of the line.
std::optional<Word> NextWord(const std::string &line, std::size_t &at, const LeadByteTable &lead) {
    while (at < line.size() && Blank(static_cast<unsigned char>(line[at]))) {
        at++;
    }
    if (at >= line.size()) {
        return std::nullopt;
    }
    std::string text;
    bool quoted = false;
    while (at < line.size()) {
        auto c = static_cast<unsigned char>(line[at]);
        if (!quoted && Blank(c)) {
            break;
        }
        // Tested before the backslash case so that a trail byte of 0x5C travels with its lead byte
        // instead of escaping a quote. A lead byte at the very end is kept alone.
        if (lead.isLead[c] && at + 1 < line.size()) {
            text += line.substr(at, 2);
            at += 2;
        } else if (c == '\\') {
            std::size_t count = 0;
            while (at < line.size() && line[at] == '\\') {
                count++;
                at++;
            }
            // Only before a quote are backslashes halved. Three then a quote give one backslash
            // and a literal quote. Two then a quote give one backslash, and the quote toggles
            // grouping on the next pass.
            if (at < line.size() && line[at] == '"') {
                text.append(count / 2, '\\');
                if (count % 2 == 1) {
                    text += '"';
                    at++;
                }
            } else {
                text.append(count, '\\');
            }
        } else if (c == '"') {
            // Inside quotes, a doubled quote is one literal quote.
            if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                text += '"';
                at += 2;
            } else {
                quoted = !quoted;
                at++;
            }
        } else {
            text += static_cast<char>(c);
            at++;
        }
    }
    return Word{text, at};
}

} // namespace

Arguments ReadArguments(const char *afterName, const LeadByteTable &leadBytes) {
    Arguments arguments;
    const std::string line = afterName;
    std::size_t at = 0;
    while (auto word = NextWord(line, at, leadBytes)) {
        const std::string &option = word->text;
        if (option == "--command-line") {
            // One blank separates the option from the text, which runs to the end as it stands.
            arguments.commandLine = word->end < line.size() ? line.substr(word->end + 1) : "";
            break;
        }
        if (option == "--") {
            // Unlike --command-line, every blank after "--" is dropped before the tail is taken
            // raw.
            std::size_t tail = word->end;
            while (tail < line.size() && Blank(static_cast<unsigned char>(line[tail]))) {
                tail++;
            }
            arguments.tail = line.substr(tail);
            break;
        }
        if (option == "--try") {
            arguments.startForReal = true;
        } else if (option == "--help" || option == "-h" || option == "/?") {
            arguments.help = true;
        } else if (option == "--version") {
            arguments.version = true;
        } else if (option == "--launcher" || option == "--start-in" || option == "--report") {
            auto value = NextWord(line, at, leadBytes);
            // An empty value such as "" counts as missing, as does reaching the end of the line.
            if (!value || value->text.empty()) {
                arguments.error = option + " needs a value";
                return arguments;
            }
            // A repeated option overwrites the earlier value.
            std::string &into = option == "--launcher"   ? arguments.launcher
                                : option == "--start-in" ? arguments.startIn
                                                         : arguments.report;
            into = value->text;
        } else {
            // On an error, flags already read stay set in the returned arguments; nothing after
            // the bad word is read.
            arguments.error = "unknown argument '" + option + "' (see --help)";
            return arguments;
        }
    }
    return arguments;
}

} // namespace diag

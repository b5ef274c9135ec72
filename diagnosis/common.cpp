// What the checks of every family share: paths read as the launcher reads them, the registry
// views by name, UAC's state, and the commands a To do prints.
#include "checks.h"

namespace diag {
std::string Lower(std::string text) {
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 0x20);
        }
    }
    return text;
}

namespace {

// Where the path's last separator (a backslash or a slash) is, or npos. Paths are bytes of the
// ANSI code page: the second byte of a two-byte character may be 0x5C, a backslash in its own
// right only when it stands alone, so the path is read from its start, a character at a time.
std::size_t LastSeparator(const std::string &path) {
    LeadByteTable lead = {};
    if (PathBytesAreAnsi()) {
        LoadLeadByteTable(&lead);
    }
    std::size_t last = std::string::npos;
    for (std::size_t at = 0; at < path.size(); at++) {
        auto c = static_cast<unsigned char>(path[at]);
        if (lead.isLead[c] && at + 1 < path.size()) {
            at++;
        } else if (c == '\\' || c == '/') {
            last = at;
        }
    }
    return last;
}

} // namespace

// The folder of a full path: "C:\A" of "C:\A\B.EXE", "C:\" of "C:\B.EXE".
std::string FolderOf(const std::string &path) {
    std::size_t slash = LastSeparator(path);
    if (slash == std::string::npos) {
        return "";
    }
    if (slash == 2 && path[1] == ':') {
        return path.substr(0, 3);
    }
    return path.substr(0, slash);
}

std::string Join(const std::string &folder, const std::string &name) {
    if (folder.empty() || LastSeparator(folder) == folder.size() - 1) {
        return folder + name;
    }
    return folder + "\\" + name;
}

// The drive letter a full path begins with ("Z:\\..."), or 0.
char DriveLetterOf(const std::string &path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))
               : 0;
}

std::string FileNameOf(const std::string &path) {
    std::size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The view this process, and so LAUNCH.EXE of the same architecture, reads; and the other.
std::string OwnViewName(const winsupport::MachineFacts &machine) {
    return machine.process64 ? "64-bit" : "32-bit";
}

std::string OtherViewName(const winsupport::MachineFacts &machine) {
    return machine.process64 ? "32-bit" : "64-bit";
}

bool UacOn(const winsupport::MachineFacts &machine) {
    return machine.wine.empty() && winsupport::Uac(machine.enableLua) == winsupport::Setting::On;
}

// A double-click runs elevated only where an elevated run has no filtered token (UAC off, the
// built-in Administrator): judged for the user, not by LAUNCHCK's own token.
bool DoubleClickElevated(const winsupport::MachineFacts &machine) {
    return machine.elevated && !machine.fullAdministrator;
}

// The folders a PATH names, in order: split at each ';', empty ones left out, as Windows' search
// for a program and the loader's for a DLL take them.
std::vector<std::string> PathFolders(const std::string &path) {
    std::vector<std::string> folders;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find(';', start), path.size());
        if (end > start) {
            folders.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return folders;
}

// The folder a value names, as a path of LAUNCHCK's.
std::string FolderText(const ValueRead &read) {
    return FromLauncher(read.TextUpToNul());
}

// An argument of a printed command, quoted for the program that reads it. reg.exe splits its
// command line as the C runtime does ("Parsing C Command-Line Arguments"): backslashes right
// before a quote escape it, so "C:\Dir\" would swallow the rest of the line. Each run of
// backslashes before a quote, the closing one included, is doubled. The text is UTF-8, whose
// bytes past ASCII are never a backslash or a quote.
std::string CommandArgument(const std::string &text) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '"') {
            out.append(backslashes + 1, '\\');
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    out.append(backslashes, '\\');
    return out + "\"";
}

namespace {

// Whether a command prompt passes a quoted text on as it stands: inside quotes cmd.exe still
// replaces %NAME% (and !NAME! with delayed expansion), and a line ends at a control character.
bool PassesCommandPrompt(const std::string &text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return c == '%' || c == '!' || c == '"' || static_cast<unsigned char>(c) < 0x20;
    });
}

} // namespace

// " /reg:32" or " /reg:64": the HKLM view a command must name to reach a place LAUNCHCK read, by
// default the one LAUNCH.EXE reads ("reg add"); none for the user's keys or on 32-bit Windows,
// which has one view.
std::string ViewOption(const Diagnosis &d, Registry where) {
    if (where == Registry::User || !d.machine.windows64) {
        return "";
    }
    bool own = where != Registry::OtherView;
    return std::string(" /reg:") + (own == d.machine.process64 ? "64" : "32");
}

// The To do's words and command that write AppPath as the folder, a name LAUNCH.EXE reads back
// unchanged, where LAUNCH.EXE reads it.
void AddRegAdd(Finding &finding, const Diagnosis &d, const std::string &folder) {
    std::string readable = Shown(folder);
    std::string key = "HKLM\\" + std::string(ProductKey);
    if (!PassesCommandPrompt(readable)) {
        finding.todo += " Its name holds a character that a command prompt would change (%, ! or "
                        "a control character), so write it with regedit: key " +
                        key +
                        (d.machine.windows64 ? " (" + OwnViewName(d.machine) + " view)" : "") +
                        ", string value AppPath, " + readable + ".";
        return;
    }
    finding.todo += " In a command prompt run as administrator, run this line:";
    finding.commands.push_back("reg add " + CommandArgument(key) + " /v AppPath /t REG_SZ /d " +
                               CommandArgument(readable) + " /f" + ViewOption(d));
}

// Reinstalling, or, when a folder that holds the program is known, the command that names it.
void AddFolderFix(Finding &finding, const Diagnosis &d, const std::string &words) {
    finding.todo = words;
    const std::string &folder = d.folderWithProgram;
    if (!folder.empty()) {
        finding.todo += " Or, as " + Shown(Join(folder, "QUARLO.EXE")) +
                        " exists, make AppPath name its folder.";
        AddRegAdd(finding, d, folder);
    }
}

// A command prompt replaces %NAME% (and !NAME! with delayed expansion) even inside quotes, so a
// command holding either would not do what it says when pasted: it is not printed, and the To do
// says so.
void ScreenCommands(Diagnosis &d) {
    for (Finding &finding : d.findings) {
        auto changed = [](const std::string &command) {
            return command.find_first_of("%!") != std::string::npos;
        };
        auto kept = std::remove_if(finding.commands.begin(), finding.commands.end(), changed);
        if (kept != finding.commands.end()) {
            finding.commands.erase(kept, finding.commands.end());
            finding.todo += " (No command is given: it would hold % or !, which a command prompt "
                            "changes; make the change with regedit.)";
        }
    }
}

} // namespace diag

// The diagnosis: the launcher's own decision run on this machine, and the facts that explain it.
#include "diagnosis.h"

#include "launcher.h"
#include "uac_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace diag {
namespace {

constexpr char ValueName[] = "AppPath";
// What the launcher passes to WinExec, named for the report.
struct ProgramName {
    const char *commandLine;
    Outcome outcome;
};
constexpr ProgramName ProgramNames[] = {{"QUARLO.EXE", Outcome::Main},
                                        {"EDITOR.EXE", Outcome::Editor},
                                        {"SETUP1\\SETUP.EXE", Outcome::Setup}};

std::string Lower(std::string text) {
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 0x20);
        }
    }
    return text;
}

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

// What the drive a full path begins with is to this process (DriveKind); DriveNoRoot for a path
// that begins with no drive letter.
UINT DriveKindOf(const std::string &path) {
    char letter = DriveLetterOf(path);
    return letter ? DriveKind(std::string(1, letter) + ":\\") : DriveNoRoot;
}

// Whether a full path lies on a drive letter mapped to a network share in this session.
bool OnNetworkDrive(const std::string &path) {
    return DriveKindOf(path) == DriveRemote;
}

std::string FileNameOf(const std::string &path) {
    std::size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The view this process, and so LAUNCH.EXE of the same architecture, reads; and the other.
std::string OwnViewName(const WindowsFacts &machine) {
    return machine.process64 ? "64-bit" : "32-bit";
}
std::string OtherViewName(const WindowsFacts &machine) {
    return machine.process64 ? "32-bit" : "64-bit";
}

// The build number of "10.0.22631 (...)", 0 when unknown.
unsigned long BuildNumber(const std::string &version) {
    std::size_t first = version.find('.');
    std::size_t second = first == std::string::npos ? first : version.find('.', first + 1);
    if (second == std::string::npos) {
        return 0;
    }
    return std::strtoul(version.c_str() + second + 1, nullptr, 10);
}

bool UacOn(const WindowsFacts &machine) {
    return machine.wine.empty() && kit::Uac(machine.enableLua) == kit::Setting::On;
}

// Why Windows cannot run this file as a program here, or "" when it can ("PE Format").
std::string CannotRun(const ProgramFile &file, const WindowsFacts &machine) {
    switch (file.kind) {
    case ProgramFile::Unreadable:
        return file.folder  ? "it is a folder, not a file"
               : file.error ? "it cannot be read: " + ErrorText(file.error)
                            : "it cannot be read";
    case ProgramFile::NoProgram:
        return "it is not a program: its first bytes are not the \"MZ\" of a Windows program";
    case ProgramFile::DosProgram:
        return machine.windows64 ? "it is an MS-DOS or 16-bit Windows program (no PE image), "
                                   "which 64-bit Windows does not run"
                                 : "";
    case ProgramFile::Pe:
        break;
    }
    if (file.characteristics & 0x2000) {
        return "it is a DLL, not a program";
    }
    if (!(file.characteristics & 0x0002)) {
        return "its header does not mark it executable";
    }
    bool runs = file.machine == machine.nativeMachine;
    if (machine.nativeMachine == MachineAmd64) {
        runs = runs || file.machine == MachineI386;
    } else if (machine.nativeMachine == MachineArm64) {
        // x86 programs run emulated; x64 programs from Windows 11 (build 22000) on; 32-bit Arm
        // programs until Windows 11 24H2 (build 26100), which dropped them (Microsoft's Windows
        // on Arm documentation; the build is inferred from the version's release).
        unsigned long build = BuildNumber(machine.version);
        runs = runs || file.machine == MachineI386 ||
               (file.machine == MachineAmd64 && build >= 22000) ||
               (file.machine == MachineArmNt && build < 26100);
    }
    if (!runs) {
        return "it is a program for " + MachineName(file.machine) + ", which this " +
               (machine.windows64 ? "64-bit" : "32-bit") + " Windows (" +
               MachineName(machine.nativeMachine) + ") does not run";
    }
    if (file.subsystem != 2 && file.subsystem != 3) {
        return "its subsystem is " + std::to_string(file.subsystem) +
               ", neither a Windows GUI (2) nor a console (3) program";
    }
    return "";
}

// A double-click runs elevated only where an elevated run has no filtered token (UAC off, the
// built-in Administrator): judged for the user, not by LAUNCHCK's own token.
bool DoubleClickElevated(const WindowsFacts &machine) {
    return machine.elevated && !machine.fullAdministrator;
}

// What installer detection looks at: the keywords in the file's name, the documented rule; and,
// as the page gives them only as examples, the version resource's texts.
void InstallerLooks(Elevation &elevation, const ProgramFile &file, const std::string &path) {
    static const char *const keywords[] = {"install", "setup", "update"};
    std::string name = Lower(FileNameOf(path));
    for (const char *keyword : keywords) {
        elevation.installerName = elevation.installerName || name.find(keyword) != name.npos;
        for (const auto &[field, text] : file.versionTexts) {
            if (elevation.installerText.empty() && Lower(text).find(keyword) != text.npos) {
                elevation.installerText = field + ": " + text;
            }
        }
    }
}

// Installer detection and the manifest's execution level: whether Windows refuses the program
// to a launcher that is not elevated ("How User Account Control works"; "Elevation and process
// creation APIs": CreateProcess then fails with ERROR_ELEVATION_REQUIRED). A RUNASINVOKER layer
// overrules both ("Using the RunAsInvoker Fix"). Only the file's name is taken as installer
// detection's certain rule; a keyword in the version resource makes it a suspect (a Note).
Elevation ElevationFor(const ProgramFile &file, const std::string &path,
                       const WindowsFacts &machine, bool runAsInvoker) {
    Elevation elevation;
    InstallerLooks(elevation, file, path);
    const std::string &level = file.executionLevel;
    bool uac = UacOn(machine) && !runAsInvoker;
    // Installer detection looks at 32-bit processes: a .NET program for any CPU runs as a 64-bit
    // one on 64-bit Windows.
    bool x86 = ProcessMachine(file, machine.nativeMachine) == MachineI386;
    kit::Setting detection = kit::InstallerDetection(machine.enableInstallerDetection);
    bool mayApply = uac && detection != kit::Setting::Off && x86 && level.empty();
    elevation.detectionApplies = mayApply && detection == kit::Setting::On;
    elevation.detectionUnknown = mayApply && detection == kit::Setting::Unknown;
    elevation.detectionWhy = runAsInvoker                     ? "a RUNASINVOKER layer overrules it"
                             : !UacOn(machine)                ? "UAC is off"
                             : detection == kit::Setting::Off ? "installer detection is off"
                             : !x86           ? "it does not run as a 32-bit x86 process"
                             : !level.empty() ? "it has a requestedExecutionLevel"
                                              : "";
    bool detected = elevation.detectionApplies && elevation.installerName;
    bool suspect = (elevation.detectionUnknown && elevation.installerName) ||
                   (mayApply && !elevation.installerName && !elevation.installerText.empty());
    elevation.mayBeRefused = suspect && !DoubleClickElevated(machine);
    if (uac && level == "requireAdministrator") {
        elevation.why = "its manifest asks for administrator rights (requireAdministrator)";
    } else if (uac && level == "highestAvailable") {
        elevation.why = "its manifest asks for the highest rights the user has (highestAvailable), "
                        "which for an administrator means elevation";
    } else if (detected) {
        elevation.why = "installer detection takes it for an installer: its name holds "
                        "\"install\", \"setup\" or \"update\", and it has no "
                        "requestedExecutionLevel";
    }
    auto refused = [&](bool administrator) {
        if (level == "highestAvailable") {
            return uac && administrator;
        }
        return !elevation.why.empty();
    };
    // An administrator's launcher runs with the filtered token unless started elevated; the
    // built-in Administrator and every user with UAC off get no filtered token.
    elevation.refusedHere = !machine.elevated && refused(machine.filteredAdministrator);
    elevation.refusedDoubleClick =
        !DoubleClickElevated(machine) &&
        refused(machine.filteredAdministrator || machine.fullAdministrator);
    return elevation;
}

// WinExec's search for the program's name ("WinExec function"): the launcher's folder, the
// current directory, the system folders, the Windows folder, PATH. A name with a folder in it is
// searched for the same way, as Wine does; what Windows does with it is not documented.
ProgramSearch Search(const std::string &name, const std::string &launcherFolder,
                     const std::string &currentDirectory) {
    ProgramSearch search;
    search.name = name;
    search.documented = name.find('\\') == std::string::npos;
    search.currentDirectoryLeftOut = !CurrentDirectoryInSearch(name);
    std::vector<std::pair<std::string, std::string>> folders = {
        {launcherFolder, "LAUNCH.EXE's folder"}};
    if (!search.currentDirectoryLeftOut) {
        folders.emplace_back(currentDirectory, "the current directory");
    }
    std::string windows = WindowsFolder();
    folders.emplace_back(SystemFolder(), "the system folder");
    folders.emplace_back(Join(windows, "SYSTEM"), "the 16-bit system folder");
    folders.emplace_back(windows, "the Windows folder");
    std::string path = Variable("PATH").value_or("");
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find(';', start), path.size());
        if (end > start) {
            folders.emplace_back(path.substr(start, end - start), "PATH");
        }
        start = end + 1;
    }
    for (const auto &[folder, why] : folders) {
        SearchStep step{folder, why, FullPath(Join(folder, name)), false};
        PathState state = ExaminePath(step.candidate);
        // WinExec's search goes through the ANSI functions, which cannot name a longer path.
        step.found = state.exists && !state.folder && FitsLauncher(step.candidate);
        search.steps.push_back(step);
        if (step.found) {
            search.found = step.candidate;
            break;
        }
    }
    return search;
}

// Why the value counts as registered or not, from the bytes read: the launcher's rule as the
// README states it.
std::string Verdict(const ValueRead &read, bool registered) {
    std::string verdict;
    bool readRegistered = false;
    if (read.openStatus != ERROR_SUCCESS) {
        verdict = "the key cannot be opened (" + ErrorText(static_cast<DWORD>(read.openStatus)) +
                  "): not registered";
    } else if (read.queryStatus != ERROR_SUCCESS) {
        verdict = "the key has no value AppPath that can be read (" +
                  ErrorText(static_cast<DWORD>(read.queryStatus)) + "): not registered";
    } else if (read.bytes.size() > InstallPathSize) {
        verdict = std::to_string(read.bytes.size()) +
                  " bytes, more than the launcher's buffer of 260: not registered";
    } else if (read.bytes.size() == InstallPathSize &&
               std::find(read.bytes.begin(), read.bytes.end(), 0) == read.bytes.end()) {
        verdict = "260 bytes without a terminating NUL, which leaves no room for one: "
                  "not registered";
    } else {
        verdict = "registered: the folder is its bytes up to the first NUL";
        readRegistered = true;
    }
    if (readRegistered != registered) {
        verdict += "; but the launcher's own read found it " +
                   std::string(registered ? "registered" : "not registered") +
                   ": the value changed meanwhile";
    }
    return verdict;
}

// The folder a value names, as a path of LAUNCHCK's.
std::string FolderText(const ValueRead &read) {
    auto nul = std::find(read.bytes.begin(), read.bytes.end(), 0);
    return FromLauncher(std::string(read.bytes.begin(), nul));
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

// Whether a command prompt passes a quoted text on as it stands: inside quotes cmd.exe still
// replaces %NAME% (and !NAME! with delayed expansion), and a line ends at a control character.
bool PassesCommandPrompt(const std::string &text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return c == '%' || c == '!' || c == '"' || static_cast<unsigned char>(c) < 0x20;
    });
}

// " /reg:32" or " /reg:64": the HKLM view a command must name to reach a place LAUNCHCK read, by
// default the one LAUNCH.EXE reads ("reg add"); none for the user's keys or on 32-bit Windows,
// which has one view.
std::string ViewOption(const Diagnosis &d, Registry where = Registry::OwnView) {
    if (where == Registry::User || !d.machine.windows64) {
        return "";
    }
    bool own = where != Registry::OtherView;
    return std::string(" /reg:") + (own == d.machine.process64 ? "64" : "32");
}

// The To do's words and command that write AppPath as the folder, where LAUNCH.EXE reads it.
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

// A folder that holds the program LAUNCH.EXE starts and that AppPath could name instead of the
// one it names: the other registry view's folder, or LAUNCH.EXE's own. "" when neither does.
std::string FolderWithProgram(const Diagnosis &d) {
    std::vector<std::string> candidates;
    if (d.other && d.other->read.Found()) {
        candidates.push_back(FolderText(d.other->read));
    }
    candidates.push_back(d.launcherFolder);
    for (const std::string &folder : candidates) {
        if (folder.empty() || Lower(folder) == Lower(d.installFolder)) {
            continue;
        }
        PathState program = ExaminePath(Join(folder, "QUARLO.EXE"));
        if (program.exists && !program.folder && EnterFolder(folder) == 0) {
            EnterFolder(d.startIn);
            return folder;
        }
        EnterFolder(d.startIn);
    }
    return "";
}

// Reinstalling, or, when a folder that holds the program is known, the command that names it.
void AddFolderFix(Finding &finding, const Diagnosis &d, const std::string &words) {
    finding.todo = words;
    std::string folder = FolderWithProgram(d);
    if (!folder.empty()) {
        finding.todo += " Or, as " + Shown(Join(folder, "QUARLO.EXE")) +
                        " exists, make AppPath name its folder.";
        AddRegAdd(finding, d, folder);
    }
}

// The longest install folder from which the program starts: its path, the folder and
// "\QUARLO.EXE", must fit MAX_PATH, 259 characters and the NUL ("Maximum Path Length
// Limitation"); the README's Deploying tells the rest.
constexpr char LongestFolderAdvice[] =
    "Install the product into a folder whose path has at most 248 characters, the longest from "
    "which QUARLO.EXE starts (see the README, Deploying).";

void RegistrationFindings(Diagnosis &d) {
    const ValueRead &read = d.value.read;
    std::string where = "HKLM\\" + std::string(ProductKey) +
                        (d.machine.windows64 ? " (" + OwnViewName(d.machine) + " view)" : "");
    if (d.other && d.other->read.Found() && !read.Found()) {
        Finding finding{"LC101", true,
                        "AppPath is only in the " + OtherViewName(d.machine) +
                            " registry view, which LAUNCH.EXE, a " + OwnViewName(d.machine) +
                            " program, does not read: it looks at " + where + ".",
                        "Install with the product's own installer, or write the value where "
                        "LAUNCH.EXE looks."};
        AddRegAdd(finding, d, FolderText(d.other->read));
        d.findings.push_back(finding);
    } else if (read.openStatus == ERROR_FILE_NOT_FOUND) {
        d.findings.push_back({"LC102", true,
                              "The product is not registered: the key " + where +
                                  " does not exist, so LAUNCH.EXE takes it as not installed.",
                              "Install the product. If it is installed, repair or reinstall it "
                              "so that its installer writes AppPath."});
    } else if (read.openStatus != ERROR_SUCCESS) {
        d.findings.push_back(
            {"LC103", true,
             "The key " + where +
                 " cannot be read: " + ErrorText(static_cast<DWORD>(read.openStatus)) + ".",
             "Let users read the key (regedit, Permissions: Users, Read), or reinstall."});
    } else if (read.queryStatus != ERROR_SUCCESS) {
        Finding finding{"LC104", true,
                        "The key " + where + " holds no value AppPath (" +
                            ErrorText(static_cast<DWORD>(read.queryStatus)) + ")."};
        AddFolderFix(finding, d, "Repair or reinstall the product.");
        d.findings.push_back(finding);
    } else {
        d.findings.push_back(
            {"LC105", true,
             "AppPath is " + std::to_string(read.bytes.size()) +
                 " bytes: too long for LAUNCH.EXE, which reads at most 260, a folder of up to 259 "
                 "and its NUL.",
             LongestFolderAdvice});
    }
}

void StartFindings(Diagnosis &d) {
    const ProgramSearch &search = d.search;
    std::string name = search.name;
    bool setup = d.outcome == Outcome::Setup;
    if (search.found.empty()) {
        std::string installed = setup ? "" : Join(d.decision.start->currentDirectory, name);
        PathState there = installed.empty() ? PathState{} : ExaminePath(installed);
        if (!setup && there.exists && search.currentDirectoryLeftOut) {
            d.findings.push_back(
                {"LC301", true,
                 name + " lies in the install folder, but the environment variable "
                        "NoDefaultCurrentDirectoryInExePath takes the current directory out of "
                        "Windows' search, so it is not found and nothing starts.",
                 "Remove NoDefaultCurrentDirectoryInExePath from the environment (System "
                 "Properties, Environment Variables), or put LAUNCH.EXE in the install folder."});
        } else if (!setup && there.exists && !FitsLauncher(installed)) {
            d.findings.push_back({"LC302", true,
                                  name + " lies in the install folder, but its path " +
                                      Shown(installed) +
                                      " is longer than the 259 characters Windows takes for a "
                                      "program started this way, so nothing starts.",
                                  LongestFolderAdvice});
        } else if (setup) {
            d.findings.push_back(
                {"LC303", true,
                 "No " + name + " is found beside LAUNCH.EXE (" + Shown(d.launcherFolder) +
                     ") nor in the folder it is started in (" + Shown(d.startIn) +
                     "): nothing starts, and nothing tells the user.",
                 "Install the product from its installation medium; or start LAUNCH.EXE there, "
                 "with " +
                     name + " beside it."});
        } else {
            d.findings.push_back(
                {"LC304", true,
                 name + " is not found: not in the install folder " + Shown(d.installFolder) +
                     ", nor beside LAUNCH.EXE, in the system folders or on PATH. Nothing starts, "
                     "and LAUNCH.EXE shows nothing.",
                 "Repair or reinstall the product, so that " + Shown(installed) + " exists."});
        }
        return;
    }
    if (!d.cannotRun.empty()) {
        d.findings.push_back({"LC305", true,
                              "Windows cannot run " + Shown(search.found) + ": " + d.cannotRun +
                                  ". Nothing starts, and LAUNCH.EXE shows nothing.",
                              setup ? "Copy a good " + name + " from the installation medium."
                                    : "Reinstall the product with the build made for this "
                                      "Windows, or replace the damaged file."});
        return;
    }
    if (d.executeError) {
        d.findings.push_back(
            {"LC306", true,
             "Windows does not let " +
                 std::string(d.machine.elevated ? "this elevated run" : "this user") + " run " +
                 Shown(search.found) + ": opening it to run it fails with " +
                 ErrorText(d.executeError) + ", so the start fails and LAUNCH.EXE shows nothing.",
             "Let users run the file: its Properties, Security, Users: Read & execute (or "
             "repair the product, which sets it)."});
    }
    if (d.sideBySideError) {
        d.findings.push_back(
            {"LC401", true,
             "Windows cannot make the side-by-side activation context of " + Shown(search.found) +
                 "'s manifest (" + d.file->manifestFrom + "): " + ErrorText(d.sideBySideError) +
                 ". A start fails with that error and LAUNCH.EXE shows nothing; the Application "
                 "event log (source SideBySide) names the assembly that is missing.",
             "Install the runtime the product needs (the assembly the event log names), or "
             "repair the product."});
    }
    if (d.elevation.refusedDoubleClick || d.elevation.refusedHere) {
        d.findings.push_back(
            {"LC501", true,
             "Windows refuses to start " + Shown(search.found) +
                 " from LAUNCH.EXE run without elevation (error 740, the requested operation "
                 "requires elevation), and LAUNCH.EXE shows nothing: " +
                 d.elevation.why + ".",
             // A manifest that asks for elevation asks on purpose: no manifest change is the fix.
             !d.file->executionLevel.empty()
                 ? "Its manifest asks for elevation on purpose, and LAUNCH.EXE's start cannot "
                   "give it: start " +
                       (setup ? name : std::string("LAUNCH.EXE")) +
                       " with \"Run as administrator\" (a double-click of " + name +
                       " itself asks for it)."
             : setup ? "Start " + name +
                           " by hand with \"Run as administrator\". The lasting fix is a "
                           "manifest in it with a requestedExecutionLevel (see the README, "
                           "Deploying)."
                     : "For now, start LAUNCH.EXE with \"Run as administrator\". The lasting "
                       "fix is a program whose manifest asks for asInvoker."});
        if (!setup && OnNetworkDrive(d.installFolder) && d.machine.enableLinkedConnections != "1") {
            // Drives mapped in the user's session are not seen by programs run elevated, unless
            // EnableLinkedConnections is 1.
            d.findings.back().todo =
                "The install folder is on " + std::string(1, DriveLetterOf(d.installFolder)) +
                ":, a network drive mapped in this session, which a program run as "
                "administrator does not see: started so, LAUNCH.EXE would show the \"Launch "
                "Error\" box. Install the product on a local drive, or use a program whose "
                "manifest asks for asInvoker.";
        }
    }
    if (d.elevation.mayBeRefused && !d.elevation.refusedDoubleClick && !d.elevation.refusedHere) {
        d.findings.push_back(
            {"LC502", false,
             "Windows may refuse to start " + Shown(search.found) +
                 " from LAUNCH.EXE run without elevation (error 740), and LAUNCH.EXE would show "
                 "nothing: installer detection is not set on this machine "
                 "(EnableInstallerDetection), its default is given both as on and as off (\"User "
                 "Account Control settings and configuration\"), and where it is on it takes " +
                 name + " for an installer (" +
                 (d.elevation.installerName
                      ? "its name holds \"install\", \"setup\" or "
                        "\"update\""
                      : "its version resource says " + d.elevation.installerText) +
                 ") and it has no requestedExecutionLevel.",
             setup ? "If a double-click of LAUNCH.EXE starts nothing, start " + name +
                         " by hand with \"Run as administrator\". The lasting fix is a manifest "
                         "in it with a requestedExecutionLevel (see the README, Deploying)."
                   : "If a double-click of LAUNCH.EXE starts nothing, start it with \"Run as "
                     "administrator\"; the lasting fix is a program whose manifest asks for "
                     "asInvoker."});
    }
    if (!setup && Lower(FolderOf(search.found)) != Lower(d.decision.start->currentDirectory)) {
        d.findings.push_back(
            {"LC307", false,
             "The " + name + " that starts is " + Shown(search.found) +
                 ", not the one in "
                 "the install folder " +
                 Shown(d.installFolder) +
                 ": Windows looks in LAUNCH.EXE's folder, and the current directory, before it.",
             "Remove or rename the stray copy, or keep LAUNCH.EXE in the install folder or in a "
             "folder of its own."});
    }
}

void FolderFindings(Diagnosis &d) {
    std::string folder = Shown(d.installFolder);
    const std::string reinstall = "Reinstall the product.";
    Finding finding{"LC201", true};
    if (d.installFolder.empty()) {
        finding.problem = "AppPath is empty: it names no folder.";
        AddFolderFix(finding, d, reinstall);
    } else if (!d.folderState.exists && d.machine.elevated && DriveLetterOf(d.installFolder) &&
               DriveKindOf(d.installFolder) == DriveNoRoot) {
        // A drive mapped in the user's session (a network drive, subst) is not seen by an
        // elevated program: whether the folder exists for a double-click is unknown here.
        finding.id = "LC202";
        finding.blocks = false;
        finding.problem = std::string("The registered folder ") + folder + " is on " +
                          DriveLetterOf(d.installFolder) +
                          ":, which names no drive for this elevated run. A drive mapped in the "
                          "user's session (a network drive, or subst) is not seen by programs "
                          "run elevated, so whether it is there for a double-click is unknown.";
        finding.todo = "Run LAUNCHCK again from a command prompt that is not elevated, as the "
                       "user who has the problem.";
    } else if (!d.folderState.exists &&
               (d.folderState.error == ERROR_FILE_NOT_FOUND || d.folderState.error == 3)) {
        finding.id = "LC203";
        finding.problem = "The registered folder " + folder + " does not exist.";
        AddFolderFix(finding, d, reinstall);
    } else if (d.folderState.exists && !d.folderState.folder) {
        finding.id = "LC204";
        finding.problem = "The registered folder " + folder + " is a file, not a folder.";
        AddFolderFix(finding, d, reinstall);
    } else if (d.enterError != 0) {
        finding.id = "LC205";
        finding.problem = "Windows does not enter the registered folder " + folder + ": " +
                          ErrorText(d.enterError) + ".";
        if (d.enterError == ERROR_ACCESS_DENIED) {
            finding.todo =
                "Let users list the folder (its Properties, Security: Users, Read & execute).";
        } else {
            AddFolderFix(finding, d, reinstall);
        }
    } else {
        finding.id = "LC206";
        finding.problem = "The registered folder " + folder +
                          " can be entered, but its full path is longer than the 259 bytes "
                          "LAUNCH.EXE reads back, or its drive entry cannot be set.";
        finding.todo = LongestFolderAdvice;
    }
    d.findings.push_back(finding);
}

// The folders the loader searches for a DLL that neither an activation context nor the known
// DLLs name, as "Dynamic-link library search order" gives them for a program started this way
// (safe DLL search mode, the default): the program's own folder; the system folder; the 16-bit
// system folder; the Windows folder; the current folder; PATH.
std::vector<std::string> DllFolders(const std::string &program, const std::string &current) {
    std::string windows = WindowsFolder();
    std::vector<std::string> folders = {FolderOf(program), SystemFolder(), Join(windows, "SYSTEM"),
                                        windows, current};
    std::string path = Variable("PATH").value_or("");
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find(';', start), path.size());
        if (end > start) {
            folders.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return folders;
}

// An API set's name ("Windows API sets"): "api-" or "ext-", resolved inside the loader.
bool IsApiSetName(const std::string &name) {
    std::string lower = Lower(name);
    return lower.rfind("api-", 0) == 0 || lower.rfind("ext-", 0) == 0;
}

// What a process's modules are for the loader's lookups: the program, whose activation context
// (from its manifest) serves every DLL; the known DLLs; the folders searched after them.
struct LoaderFacts {
    std::string program, manifestFile; // manifestFile "" for the embedded one, or none
    std::vector<std::string> known;
    std::vector<std::string> folders;
};

// Where a side-by-side assembly keeps a DLL: beside its manifest (a private assembly in the
// program's folder, or the program's own manifest), or in its folder of WinSxS. "" when Windows
// told neither.
std::vector<std::string> AssemblyPlaces(const DllRedirection &redirection, const std::string &dll) {
    std::vector<std::string> places;
    if (!redirection.manifestPath.empty()) {
        places.push_back(Join(FolderOf(redirection.manifestPath), dll));
    }
    if (!redirection.directoryName.empty()) {
        places.push_back(
            Join(Join(WindowsFolder(), "WinSxS"), Join(redirection.directoryName, dll)));
    }
    return places;
}

// The activation contexts that may redirect this import: the importing DLL's own manifest
// (resource 2) first, then the program's.
bool FindThroughContext(DllLookup &dll, const LoaderFacts &facts) {
    std::vector<DllRedirection> answers;
    if (Lower(dll.neededBy) != Lower(facts.program)) {
        answers.push_back(RedirectedDll(dll.neededBy, "", true, dll.name));
    }
    answers.push_back(RedirectedDll(facts.program, facts.manifestFile, false, dll.name));
    for (const DllRedirection &answer : answers) {
        if (!answer.redirected) {
            continue;
        }
        dll.via = DllLookup::SideBySide;
        dll.assembly = answer.manifestPath;
        std::vector<std::string> places = AssemblyPlaces(answer, dll.name);
        for (const std::string &place : places) {
            PathState state = ExaminePath(place);
            if (state.exists && !state.folder) {
                dll.found = FullPath(place);
                return true;
            }
        }
        // Where Windows does not say where the assembly lies, its word that it is redirected
        // stands.
        dll.assemblyLacksIt = !places.empty();
        dll.found = places.empty() ? dll.name : "";
        return true;
    }
    return false;
}

DllLookup LookUpDll(const std::string &name, const std::string &neededBy,
                    const LoaderFacts &facts) {
    DllLookup dll;
    dll.name = name;
    dll.neededBy = neededBy;
    if (FindThroughContext(dll, facts)) {
        return dll;
    }
    if (IsApiSetName(name)) {
        dll.via = DllLookup::ApiSet;
        dll.implemented = ApiSetImplemented(name);
        return dll;
    }
    if (std::any_of(facts.known.begin(), facts.known.end(),
                    [&](const std::string &known) { return Lower(known) == Lower(name); })) {
        dll.via = DllLookup::Known;
        dll.found = Join(SystemFolder(), name);
        return dll;
    }
    for (const std::string &folder : facts.folders) {
        PathState state = ExaminePath(Join(folder, name));
        if (state.exists && !state.folder) {
            dll.found = FullPath(Join(folder, name));
            break;
        }
    }
    return dll;
}

// Whether a DLL is the product's own, whose imports the loader then looks for too: found in a
// folder, outside Windows' own.
bool ProductsOwn(const DllLookup &dll) {
    if (dll.found.empty() || dll.via == DllLookup::Known || dll.via == DllLookup::ApiSet ||
        dll.found == dll.name) {
        return false;
    }
    std::string where = Lower(FolderOf(dll.found));
    std::string windows = WindowsFolder();
    for (const std::string &system : {SystemFolder(), Join(windows, "SYSTEM"), windows}) {
        if (Lower(system) == where) {
            return false;
        }
    }
    return true;
}

// The loader's search for the DLLs a program imports, and in turn those of the product's own
// DLLs it finds.
void LookForDlls(Diagnosis &d, const ProgramFile &file, const std::string &program,
                 const std::string &current) {
    // A program of the other width sees other system folders (file system redirection).
    if (file.magic != (d.machine.process64 ? 0x20B : 0x10B)) {
        d.dllsUnchecked = "it is a " + std::string(file.magic == 0x20B ? "64" : "32") +
                          "-bit program, whose system folders LAUNCHCK, a " +
                          (d.machine.process64 ? "64" : "32") + "-bit program, does not see";
        return;
    }
    bool external = file.hasManifest && file.manifestFrom.rfind("embedded", 0) != 0;
    LoaderFacts facts{program, external ? file.manifestFrom : "", KnownDlls(),
                      DllFolders(program, current)};
    std::vector<std::pair<std::string, std::string>> wanted;
    for (const std::string &name : file.imports) {
        wanted.emplace_back(name, program);
    }
    std::vector<std::string> seen;
    for (std::size_t next = 0; next < wanted.size() && d.dlls.size() < 256; next++) {
        const auto &[name, neededBy] = wanted[next];
        if (std::find(seen.begin(), seen.end(), Lower(name)) != seen.end()) {
            continue;
        }
        seen.push_back(Lower(name));
        d.dlls.push_back(LookUpDll(name, neededBy, facts));
        const DllLookup &dll = d.dlls.back();
        if (ProductsOwn(dll)) {
            for (const std::string &import : ReadProgramFile(dll.found).imports) {
                wanted.emplace_back(import, dll.found);
            }
        }
    }
}

Finding MissingDllFinding(const Diagnosis &d, const DllLookup &dll) {
    std::string name = Lower(dll.name);
    bool runtime = name.rfind("msvcp", 0) == 0 || name.rfind("vcruntime", 0) == 0 ||
                   name.rfind("msvcr", 0) == 0 || name.rfind("concrt", 0) == 0 ||
                   name.rfind("vcomp", 0) == 0 || name.rfind("mfc", 0) == 0;
    return {"LC402", true,
            Shown(dll.neededBy) + " needs " + dll.name +
                ", which Windows does not find: no side-by-side assembly of its manifest names "
                "it, and it is not beside it, in the system folders, the current folder or on "
                "PATH (\"Dynamic-link library search order\"). Windows then does not start the "
                "program (0xC0000135, STATUS_DLL_NOT_FOUND), and LAUNCH.EXE shows nothing.",
            runtime ? "Install the Microsoft Visual C++ Redistributable for this program (" +
                          std::string(d.machine.process64 ? "x64" : "x86") +
                          "), or repair the product. LAUNCHCK --try confirms it."
                    : "Repair or reinstall the product, so that " + dll.name +
                          " lies beside the program. LAUNCHCK --try confirms it."};
}

void DllFindings(Diagnosis &d) {
    for (const DllLookup &dll : d.dlls) {
        if (dll.assemblyLacksIt) {
            d.findings.push_back(
                {"LC403", true,
                 Shown(dll.neededBy) + " needs " + dll.name +
                     ", which its side-by-side assembly (" + Shown(dll.assembly) +
                     ") names, but the file is not in the assembly's folder. Windows then does "
                     "not start the program, and LAUNCH.EXE shows nothing.",
                 "Repair or reinstall the product, so that the assembly's folder holds " +
                     dll.name + "."});
        } else if (dll.via == DllLookup::ApiSet && dll.implemented == false) {
            bool extension = Lower(dll.name).rfind("ext-", 0) == 0;
            d.findings.push_back(
                {extension ? "LC405" : "LC404", !extension,
                 Shown(dll.neededBy) + " needs the API set " + dll.name +
                     ", which this Windows does not implement (IsApiSetImplemented)" +
                     (extension ? ": an extension set, which an edition of Windows may lack; "
                                  "whether the program starts without it depends on how it "
                                  "uses it."
                                : ": Windows then does not start the program."),
                 extension ? "Run LAUNCHCK --try to see whether the program starts; if it does "
                             "not, use the product's build for this edition of Windows."
                           : "Use the product's build for this version of Windows."});
        } else if (dll.via == DllLookup::Folder && dll.found.empty()) {
            d.findings.push_back(MissingDllFinding(d, dll));
        }
    }
}

// Windows' refusal of a start, in this product's terms, and what to do about it. The names are
// those of "System Error Codes".
struct Refusal {
    DWORD error;
    const char *meaning, *todo;
};
constexpr char Reinstall[] = "Reinstall the product with the build made for this Windows, or "
                             "replace the damaged file.";
constexpr char AskPolicy[] = "Ask whoever manages this machine to allow the program, or start it "
                             "from a folder the policy allows.";
constexpr Refusal Refusals[] = {
    {5, "ERROR_ACCESS_DENIED: the user may not run the file, or something holds it",
     "Let users run the file (its Properties, Security: Users, Read & execute), or ask whoever "
     "manages the antivirus."},
    {193, "ERROR_BAD_EXE_FORMAT: the file is not a valid program for this Windows", Reinstall},
    {216, "ERROR_EXE_MACHINE_TYPE_MISMATCH: a program for another kind of processor", Reinstall},
    {225, "ERROR_VIRUS_INFECTED: an antivirus refuses it",
     "Have the antivirus check the file; restore it from the installation medium."},
    {577, "ERROR_INVALID_IMAGE_HASH: Windows does not accept its signature", AskPolicy},
    {740,
     "ERROR_ELEVATION_REQUIRED: it asks for administrator rights, or installer detection "
     "takes it for an installer",
     "For now, start LAUNCH.EXE with \"Run as administrator\". The lasting fix is a manifest in "
     "the program with a requestedExecutionLevel."},
    {1260,
     "ERROR_ACCESS_DISABLED_BY_POLICY: a policy (AppLocker or Software Restriction Policies) "
     "blocks it",
     AskPolicy},
    {4551,
     "ERROR_SYSTEM_INTEGRITY_POLICY_VIOLATION: Windows Defender Application Control or "
     "Smart App Control blocks it",
     AskPolicy},
    {14001,
     "ERROR_SXS_CANT_GEN_ACTCTX: its side-by-side configuration is wrong, or a runtime "
     "its manifest names is missing",
     "Install the runtime the product needs (a Microsoft Visual C++ Redistributable, for "
     "instance), or repair the product."},
};

// An exit code that is a status of a start that failed while Windows loaded the program, by its
// name in "NTSTATUS Values".
struct EndStatus {
    DWORD code;
    const char *meaning;
};
constexpr EndStatus EndStatuses[] = {
    {0xC0000135, "STATUS_DLL_NOT_FOUND: a DLL it needs is not found"},
    {0xC0000139, "STATUS_ENTRYPOINT_NOT_FOUND: a DLL it needs lacks a function it uses (another "
                 "version of it)"},
    {0xC000007B, "STATUS_INVALID_IMAGE_FORMAT: it or a DLL it loads is damaged or for another "
                 "kind of processor"},
    {0xC0000142, "STATUS_DLL_INIT_FAILED: a DLL it loads failed to start"},
    {0xC0000005, "STATUS_ACCESS_VIOLATION: it crashed"},
    {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN: it stopped itself at once"},
};

// A program that ended within the wait. An NTSTATUS error (0xC0000000 and above, "NTSTATUS
// Values": the loader's failures and the crashes) is Windows' own word that it did not run; any
// other code, 0 included, is the program's own end: one that hands its work to a copy already
// running, or a stub that starts the real program, ends so. That is only a Note.
Finding EarlyEndFinding(const TriedStart &tried) {
    DWORD code = *tried.exitCode;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    bool failed = code >= 0xC0000000;
    Finding finding{failed ? "LC702" : "LC703", failed,
                    "Tried (--try), " + Shown(tried.program) + " started but ended within " +
                        std::to_string(TriedStartWaitMs / 1000) + " s, with exit code " +
                        std::to_string(code) + " (" + hex + ")",
                    "Start it by hand to see what it says; repair or reinstall the product."};
    for (const EndStatus &status : EndStatuses) {
        if (status.code == code) {
            finding.problem += ", " + std::string(status.meaning);
            if (status.code == 0xC0000135) {
                finding.todo = "Install what the program needs (the runtime its installer "
                               "brings), or repair or reinstall the product.";
            }
        }
    }
    if (failed) {
        finding.problem += ": to the user the product does not start.";
    } else {
        finding.problem += ", its own exit code, not an error of Windows: a program that hands "
                           "its work to a copy already running, or starts another, ends so.";
        finding.todo = "Nothing, if the product's window then appears; if it does not, start " +
                       Shown(tried.program) + " by hand to see what it says.";
    }
    return finding;
}

// What --try saw: a start Windows refused, or a program that ended at once, stands in the way.
void TriedFindings(Diagnosis &d) {
    if (!d.decision.start || !d.decision.start->tried || d.search.found.empty()) {
        return; // not tried, or not found: the search has told it
    }
    const TriedStart &tried = *d.decision.start->tried;
    std::string line = "\"" + Readable(d.decision.start->commandLine) + "\"";
    if (!tried.started) {
        Finding finding{"LC701", true,
                        "Tried (--try), Windows refused to start " + line + " (" +
                            Shown(d.search.found) + "): " + ErrorText(tried.error),
                        "Repair or reinstall the product."};
        for (const Refusal &refusal : Refusals) {
            if (refusal.error == tried.error) {
                finding.problem += "; " + std::string(refusal.meaning);
                finding.todo = refusal.todo;
            }
        }
        finding.problem += ". LAUNCH.EXE shows nothing when this happens.";
        d.findings.push_back(finding);
        d.program.clear();
        d.directory.clear();
    } else if (tried.exitCode) {
        d.findings.push_back(EarlyEndFinding(tried));
    }
}

// The store's copy that this run read in place of the machine's value, if any.
const ValuePlace *ReadFromStore(const Diagnosis &d) {
    for (const ValuePlace &place : d.store) {
        if (d.machine.virtualized && place.read.Found() && d.value.read.Found() &&
            place.read.bytes == d.value.read.bytes) {
            return &place;
        }
    }
    return nullptr;
}

void StoreFindings(Diagnosis &d) {
    // With UAC or registry virtualization off, nothing reads the store ("Registry
    // Virtualization"): a copy there is a leftover.
    bool machineVirtualizes =
        UacOn(d.machine) && kit::Virtualization(d.machine.enableVirtualization) == kit::Setting::On;
    for (const ValuePlace &place : d.store) {
        if (!place.read.Found()) {
            continue;
        }
        if (!machineVirtualizes) {
            d.findings.push_back(
                {"LC111",
                 false,
                 "A per-user copy of AppPath in the virtual store, " + place.name + ", names " +
                     Shown(FolderText(place.read)) + "; " +
                     (d.machine.wine.empty()
                          ? std::string(UacOn(d.machine) ? "registry virtualization is off "
                                                           "(EnableVirtualization 0)"
                                                         : "UAC is off (EnableLUA 0)")
                          : "Wine virtualizes nothing") +
                     ", so LAUNCH.EXE does not read it.",
                 "Nothing, unless virtualization is switched on again; then delete it as that "
                 "user, in a command prompt that is not elevated:",
                 {"reg delete " + CommandArgument(place.name) + " /v AppPath /f" +
                  (d.machine.windows64 ? " /reg:64" : "")}});
            continue;
        }
        bool failed = d.outcome == Outcome::Box || d.program.empty();
        // The machine's own value, read past the store where this run is virtualized.
        bool machineHasNone = d.own && !d.own->read.Found();
        d.findings.push_back(
            {"LC110",
             failed || !d.machine.virtualized,
             "A per-user copy of AppPath in the virtual store, " + place.name + ", names " +
                 Shown(FolderText(place.read)) +
                 ": LAUNCH.EXE run without elevation reads it instead of the machine's value" +
                 (machineHasNone ? ", and the machine holds none of its own (read without "
                                   "virtualization), so the copy is all that registers the "
                                   "product for this user."
                  : d.own        ? " (" + Shown(FolderText(d.own->read)) + ")."
                                 : "."),
             machineHasNone
                 ? "Reinstall the product as an administrator, so that the machine has the "
                   "value; then, as that user, in a command prompt that is not elevated, delete "
                   "the copy:"
                 : "As that user, in a command prompt that is not elevated, delete the copy, so "
                   "that LAUNCH.EXE reads the machine's value:",
             {"reg delete " + CommandArgument(place.name) + " /v AppPath /f" +
              (d.machine.windows64 ? " /reg:64" : "")}});
    }
}

// "Image File Execution Options": a Debugger value makes Windows start the debugger, with the
// program's command line, in its place. The key is shared by the two registry views ("Registry
// Keys Affected by WOW64"), so it is read once. LAUNCH.EXE's own counts too: a double-click then
// starts the debugger instead.
void DebuggerFindings(Diagnosis &d) {
    std::string starting =
        !d.search.found.empty() && d.cannotRun.empty() ? Lower(FileNameOf(d.search.found)) : "";
    const std::string options =
        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
    std::string launcher = FileNameOf(d.launcher);
    std::vector<std::string> names = {launcher};
    for (const char *program : {"QUARLO.EXE", "EDITOR.EXE", "SETUP.EXE"}) {
        if (Lower(program) != Lower(launcher)) {
            names.emplace_back(program);
        }
    }
    for (const std::string &name : names) {
        ValueRead debugger = ReadRegistryValue(Registry::OwnView, options + name, "Debugger");
        if (!debugger.Found()) {
            continue;
        }
        std::string key = "HKLM\\" + options + name;
        bool decides = starting == Lower(name) || Lower(name) == Lower(launcher);
        d.findings.push_back(
            {"LC601",
             decides,
             "A Debugger is set for " + name + " in " + key + ": Windows starts " +
                 Shown(FolderText(debugger)) + " in its place" +
                 (decides ? ", so the product's program does not start as itself."
                          : " whenever a program starts it."),
             "If nobody set it on purpose (a debugger, or a tool that blocks programs), "
             "remove it in a command prompt run as administrator:",
             {"reg delete " + CommandArgument(key) + " /v Debugger /f" + ViewOption(d)}});
    }
}

// The compatibility layers Windows keeps for a file, per user and for the machine, by the file's
// full path ("AppCompatFlags\\Layers").
std::vector<LayersSeen> ReadLayers(const Diagnosis &d, const std::string &path) {
    const std::string key =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    std::vector<LayersSeen> seen;
    for (Registry where : {Registry::User, Registry::OwnView, Registry::OtherView}) {
        if (where == Registry::OtherView && !d.machine.windows64) {
            continue;
        }
        // The value is named by the path as an ANSI program reads it.
        ValueRead layers = ReadRegistryValue(where, key, ToLauncher(path));
        if (layers.Found()) {
            seen.push_back({path, where, FolderText(layers)});
        }
    }
    return seen;
}

// Whether a compatibility layer's text ("~ RUNASADMIN WIN7RTM") holds this layer.
bool HasLayer(const std::string &layers, const std::string &layer) {
    std::istringstream words(layers);
    std::string word;
    while (words >> word) {
        if (Lower(word) == Lower(layer)) {
            return true;
        }
    }
    return false;
}

bool HasLayer(const std::vector<LayersSeen> &seen, const std::string &path,
              const std::string &layer) {
    return std::any_of(seen.begin(), seen.end(), [&](const LayersSeen &layers) {
        return Lower(layers.path) == Lower(path) && HasLayer(layers.text, layer);
    });
}

// RUNASADMIN makes every start of the file ask for elevation ("Using the RunAsAdmin Fix"), which
// a launcher that is not elevated cannot give (error 740) where UAC is on.
void LayerFindings(Diagnosis &d) {
    for (const LayersSeen &layers : d.layers) {
        bool admin = HasLayer(layers.text, "RUNASADMIN");
        bool isProgram = Lower(layers.path) != Lower(d.launcher);
        bool machine = layers.where != Registry::User;
        std::string key = std::string(machine ? "HKLM\\" : "HKCU\\") +
                          "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
        bool refuses = UacOn(d.machine) && !DoubleClickElevated(d.machine);
        d.findings.push_back(
            {admin ? "LC602" : "LC603",
             isProgram && admin && refuses,
             "Windows runs " + Shown(layers.path) + " with the compatibility settings \"" +
                 Shown(layers.text) + "\" (" + key +
                 (!machine || !d.machine.windows64
                      ? ""
                      : ", " +
                            (layers.where == Registry::OwnView ? OwnViewName(d.machine)
                                                               : OtherViewName(d.machine)) +
                            " view") +
                 ")" +
                 (!admin     ? "."
                  : !refuses ? ": \"Run as administrator\"; with UAC off, or for this user, a "
                               "double-click already runs elevated, so nothing is refused."
                  : isProgram
                      ? ": \"Run as administrator\", which LAUNCH.EXE run without elevation "
                        "cannot give, so the start fails with error 740 and nothing is shown."
                      : ": a double-click of LAUNCH.EXE asks for elevation, and what it starts "
                        "then runs elevated."),
             "Unless they are wanted, clear them: the file's Properties, Compatibility tab "
             "(\"Change settings for all users\" for the machine's), or " +
                 std::string(machine ? "in a command prompt run as administrator:"
                                     : "in the user's own command prompt, not elevated:"),
             {"reg delete " + CommandArgument(key) + " /v " + CommandArgument(Shown(layers.path)) +
              " /f" + ViewOption(d, layers.where)}});
    }
}

// Application control, and the mark of the web on LAUNCH.EXE.
void PolicyFindings(Diagnosis &d) {
    // Application control. A program that Software Restriction Policies or AppLocker do not
    // allow fails to start with error 1260; Smart App Control refuses programs it does not know
    // (errors 4551 and 577). Whether they allow this program is not read here: only that they
    // are set.
    ValueRead safer = ReadRegistryValue(
        Registry::OwnView, "SOFTWARE\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers",
        "DefaultLevel");
    if (safer.Found() && safer.bytes.size() == 4 &&
        std::all_of(safer.bytes.begin(), safer.bytes.end(),
                    [](std::uint8_t b) { return b == 0; })) {
        d.findings.push_back(
            {"LC604", false,
             "Software Restriction Policies disallow programs by default "
             "(HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers, DefaultLevel "
             "0): a "
             "program outside the paths they allow fails with error 1260 and nothing is shown.",
             "Ask the machine's administrator to allow the product's folder and LAUNCH.EXE's."});
    }
    if (ReadRegistryValue(Registry::OwnView, "SOFTWARE\\Policies\\Microsoft\\Windows\\SrpV2\\Exe",
                          "")
            .openStatus == ERROR_SUCCESS) {
        d.findings.push_back(
            {"LC605", false,
             "AppLocker has rules for programs "
             "(HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\SrpV2\\Exe): "
             "where they are enforced, a program they do not allow fails with error 1260.",
             "Ask the machine's administrator whether the rules allow LAUNCH.EXE and the "
             "product's programs."});
    }
    ValueRead smart =
        ReadRegistryValue(Registry::OwnView, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
                          "VerifiedAndReputablePolicyState");
    if (smart.Found() && smart.bytes.size() == 4 && smart.bytes[0] == 1) {
        d.findings.push_back(
            {"LC606", false,
             "Smart App Control is on (HKLM\\SYSTEM\\CurrentControlSet\\Control\\CI\\Policy, "
             "VerifiedAndReputablePolicyState 1): a program that is neither signed by a trusted "
             "publisher nor known to Microsoft is refused (errors 4551 and 577).",
             "Use a signed release of LAUNCH.EXE and the product."});
    }
    // The mark of the web on LAUNCH.EXE itself: a double-click of a program marked as from the
    // Internet shows the shell's security prompt first, and SmartScreen may block it.
    if (auto zone = ReadFileBytes(d.launcher + ":Zone.Identifier", 0, 4096)) {
        std::string text(zone->begin(), zone->end());
        std::size_t at = text.find("ZoneId=");
        int zoneId = at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 7);
        if (zoneId >= 3) {
            d.findings.push_back(
                {"LC607", false,
                 "LAUNCH.EXE is marked as downloaded from the " +
                     std::string(zoneId == 3 ? "Internet" : "untrusted zone") +
                     " (ZoneId=" + std::to_string(zoneId) +
                     " in its Zone.Identifier stream): a double-click shows a security warning "
                     "first, and SmartScreen may block it.",
                 "If the file is the one you meant to install, unblock it: its Properties, tick "
                 "\"Unblock\", OK."});
        }
    }
}

void OtherFindings(Diagnosis &d) {
    if (d.other && d.other->read.Found() && d.value.read.Found() &&
        d.other->read.bytes != d.value.read.bytes) {
        d.findings.push_back(
            {"LC106", false,
             "The " + OtherViewName(d.machine) + " registry view holds another AppPath (" +
                 Shown(FolderText(d.other->read)) + "); LAUNCH.EXE does not read it.",
             "Nothing, unless the product really lies there: then correct the value LAUNCH.EXE "
             "reads."});
    }
    if (!d.machine.desktopVisible) {
        d.findings.push_back(
            {"LC801", false,
             "LAUNCHCK runs on " + d.machine.desktop + " in session " +
                 std::to_string(d.machine.session) +
                 ", a window station nobody sees (no WSF_VISIBLE): a LAUNCH.EXE started here "
                 "shows its \"Launch Error\" box to nobody, and waits until it is closed.",
             "Run LAUNCH.EXE, and LAUNCHCK, in the user's own session: not from a service, a "
             "scheduled task that runs whether the user is logged on or not, or a remote "
             "command."});
    }
    if (!d.machine.wine.empty()) {
        d.findings.push_back({"LC802", false,
                              "LAUNCHCK ran under Wine " + d.machine.wine +
                                  ", which has no UAC, installer detection or registry "
                                  "virtualization.",
                              "On Windows, run LAUNCHCK as the user who has the problem."});
    } else if (d.machine.elevated) {
        d.findings.push_back(
            {"LC803", false,
             "LAUNCHCK ran elevated: Windows then neither virtualizes its registry reads nor "
             "refuses installers, so what it saw can differ from what a double-click sees.",
             "Run LAUNCHCK again from a command prompt that is not elevated, as the user who "
             "has the problem."});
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

} // namespace

bool ValueFromStore(const Diagnosis &d) {
    return ReadFromStore(d) != nullptr;
}

std::string OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Main:
        return "main";
    case Outcome::Editor:
        return "editor";
    case Outcome::Setup:
        return "setup";
    default:
        return "box";
    }
}

Diagnosis Diagnose(const Request &request) {
    Diagnosis d;
    d.machine = ReadWindowsFacts();

    // What is examined: the launcher, where it starts, its command line.
    d.launcher = FullPath(request.launcher);
    PathState launcher = ExaminePath(d.launcher);
    if (d.launcher.empty() || !launcher.exists) {
        d.inputError = "no launcher: " + Shown(request.launcher) + " does not exist";
        return d;
    }
    ProgramFile image = ReadProgramFile(d.launcher);
    if (launcher.folder || image.kind != ProgramFile::Pe) {
        d.inputError =
            "not a launcher: " + Shown(d.launcher) + " is not a Windows program (no PE image)";
        return d;
    }
    d.launcherFolder = FolderOf(d.launcher);
    d.startIn = request.startIn.empty() ? d.launcherFolder : FullPath(request.startIn);
    PathState start = ExaminePath(d.startIn);
    if (d.startIn.empty() || !start.exists || !start.folder) {
        d.inputError = "no start folder: " + Shown(request.startIn) +
                       (start.exists ? " is not a folder" : " does not exist");
        return d;
    }
    if (DWORD error = EnterFolder(d.startIn)) {
        d.inputError =
            "the start folder " + Shown(d.startIn) + " cannot be entered: " + ErrorText(error);
        return d;
    }
    // The launcher's command line is ANSI: its path as the ANSI functions give it.
    d.commandLine = request.commandLine.value_or("\"" + ToLauncher(d.launcher) + "\"" +
                                                 (request.tail.empty() ? "" : " " + request.tail));
    LeadByteTable leadBytes = {};
    LoadLeadByteTable(&leadBytes);
    const char *tail = FindArgumentTail(d.commandLine.c_str(), &leadBytes);
    d.tail = tail;
    d.noDefaultCurrentDirectory = Variable("NoDefaultCurrentDirectoryInExePath");

    // The launcher's own decision, through the seam. InstallPath is zero at the launcher's
    // process start; so it is for each run here.
    std::memset(InstallPath, 0, sizeof InstallPath);
    StartRecording(request.startForReal);
    d.exitCode = RunLauncher(tail);
    d.decision = Recorded();
    if (d.decision.box || !d.decision.start) {
        d.outcome = Outcome::Box;
    } else {
        d.outcome = Outcome::Main;
        for (const ProgramName &name : ProgramNames) {
            if (d.decision.start->commandLine == name.commandLine) {
                d.outcome = name.outcome;
            }
        }
    }
    bool registered = d.outcome != Outcome::Setup;
    d.installFolder = registered ? FromLauncher(InstallPath) : "";
    for (const EntrySeen &entry : d.decision.entries) {
        if (entry.set) {
            d.entry = entry.name + "=" + entry.value;
        }
    }

    // The value, where the launcher reads it and where it does not.
    std::string view = d.machine.windows64 ? ", " + OwnViewName(d.machine) + " view" : "";
    d.value = {"HKLM\\" + std::string(ProductKey) + view,
               ReadRegistryValue(Registry::OwnView, ProductKey, ValueName)};
    d.valueVerdict = Verdict(d.value.read, registered);
    if (d.machine.virtualized) {
        d.own = ValuePlace{d.value.name + ", without virtualization",
                           ReadRegistryValue(Registry::Machine, ProductKey, ValueName)};
    }
    if (d.machine.windows64) {
        d.other = ValuePlace{"HKLM\\" + std::string(ProductKey) + ", " + OtherViewName(d.machine) +
                                 " view",
                             ReadRegistryValue(Registry::OtherView, ProductKey, ValueName)};
    }
    const std::string software = "SOFTWARE\\";
    std::string below = std::string(ProductKey).substr(software.size());
    for (const std::string &store : {"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\" + below,
                                     "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\"
                                     "WOW6432Node\\" +
                                         below}) {
        d.store.push_back({"HKCU\\" + store, ReadRegistryValue(Registry::User, store, ValueName)});
    }

    d.layers = ReadLayers(d, d.launcher);
    if (d.outcome == Outcome::Box) {
        // A relative folder is taken against the start folder, as by the launcher.
        EnterFolder(d.startIn);
        d.folderState = ExaminePath(d.installFolder);
        d.enterError = EnterFolder(d.installFolder);
        EnterFolder(d.startIn);
        FolderFindings(d);
    } else {
        const StartSeen &seen = *d.decision.start;
        d.search = Search(seen.commandLine, d.launcherFolder, seen.currentDirectory);
        if (!d.search.found.empty()) {
            d.file = ReadProgramFile(d.search.found);
            d.cannotRun = CannotRun(*d.file, d.machine);
            if (d.cannotRun.empty()) {
                std::vector<LayersSeen> layers = ReadLayers(d, d.search.found);
                d.layers.insert(d.layers.end(), layers.begin(), layers.end());
                d.elevation = ElevationFor(*d.file, d.search.found, d.machine,
                                           HasLayer(d.layers, d.search.found, "RUNASINVOKER"));
                LookForDlls(d, *d.file, d.search.found, seen.currentDirectory);
            }
        }
        if (!d.search.found.empty() && d.cannotRun.empty()) {
            d.executeError = ExecuteAccess(d.search.found);
            // An activation context is made for this process's width: a program of the other
            // width (a 64-bit QUARLO.EXE beside this 32-bit LAUNCHCK) names assemblies of its
            // own, so its manifest is not tried here.
            std::uint16_t runsAs = ProcessMachine(*d.file, d.machine.nativeMachine);
            bool sameWidth =
                d.machine.process64 ? runsAs == d.machine.nativeMachine : runsAs == MachineI386;
            if (d.file->hasManifest && sameWidth) {
                d.sideBySideError = ActivationContextError(
                    d.search.found, d.file->manifestFrom.rfind("embedded", 0) == 0
                                        ? std::string()
                                        : d.file->manifestFrom);
            }
        }
        if (!d.search.found.empty() && d.cannotRun.empty() && !d.elevation.refusedHere &&
            !d.executeError && !d.sideBySideError) {
            d.program = d.search.found;
            d.directory = seen.currentDirectory;
        }
        if (d.outcome == Outcome::Setup) {
            RegistrationFindings(d);
        }
        StartFindings(d);
        DllFindings(d);
        TriedFindings(d);
    }
    // A copy in the store that this run read comes first: it is where the folder came from.
    if (ReadFromStore(d)) {
        std::vector<Finding> outcome = std::move(d.findings);
        d.findings.clear();
        StoreFindings(d);
        d.findings.insert(d.findings.end(), outcome.begin(), outcome.end());
    } else {
        StoreFindings(d);
    }
    DebuggerFindings(d);
    LayerFindings(d);
    PolicyFindings(d);
    OtherFindings(d);
    ScreenCommands(d);
    std::stable_partition(d.findings.begin(), d.findings.end(),
                          [](const Finding &finding) { return finding.blocks; });
    return d;
}

int ExitCode(const Diagnosis &d) {
    if (!d.inputError.empty()) {
        return 2;
    }
    bool product = d.outcome == Outcome::Main || d.outcome == Outcome::Editor;
    bool blocked = std::any_of(d.findings.begin(), d.findings.end(),
                               [](const Finding &finding) { return finding.blocks; });
    return product && !d.program.empty() && !blocked ? 0 : 1;
}

} // namespace diag

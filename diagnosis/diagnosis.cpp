// The diagnosis: the launcher's own decision run on this machine, and the facts that explain it.
#include "diagnosis.h"

#include "launcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    LoadLeadByteTable(&lead);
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
    return machine.wine.empty() && machine.enableLua != "0";
}

// "User Account Control settings and configuration": EnableInstallerDetection 1 is on; not set,
// its tables give the setting enabled by default on the Home edition only.
bool InstallerDetectionOn(const WindowsFacts &machine) {
    return machine.enableInstallerDetection == "1" ||
           (machine.enableInstallerDetection == "(none)" &&
            machine.version.find("Home") != std::string::npos);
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
        // x86 programs run emulated; x64 programs from Windows 11 (build 22000) on.
        runs = runs || file.machine == MachineI386 ||
               (file.machine == MachineAmd64 && BuildNumber(machine.version) >= 22000);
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

// Installer detection and the manifest's execution level: whether Windows refuses the program
// to a launcher that is not elevated ("How User Account Control works"; "Elevation and process
// creation APIs": CreateProcess then fails with ERROR_ELEVATION_REQUIRED).
Elevation ElevationFor(const ProgramFile &file, const std::string &path,
                       const WindowsFacts &machine) {
    static const char *const keywords[] = {"install", "setup", "update"};
    Elevation elevation;
    const std::string &level = file.executionLevel;
    std::string name = Lower(FileNameOf(path));
    for (const char *keyword : keywords) {
        elevation.installerName = elevation.installerName || name.find(keyword) != name.npos;
        for (const auto &[field, text] : file.versionTexts) {
            if (elevation.installerText.empty() && Lower(text).find(keyword) != text.npos) {
                elevation.installerText = field + ": " + text;
            }
        }
    }
    bool uac = UacOn(machine);
    elevation.detectionApplies =
        uac && InstallerDetectionOn(machine) && file.machine == MachineI386 && level.empty();
    elevation.detectionWhy = !uac                             ? "UAC is off"
                             : !InstallerDetectionOn(machine) ? "installer detection is off"
                             : file.machine != MachineI386    ? "it is not a 32-bit x86 program"
                             : !level.empty()                 ? "it has a requestedExecutionLevel"
                                                              : "";
    bool detected =
        elevation.detectionApplies && (elevation.installerName || !elevation.installerText.empty());
    if (uac && level == "requireAdministrator") {
        elevation.why = "its manifest asks for administrator rights (requireAdministrator)";
    } else if (uac && level == "highestAvailable") {
        elevation.why = "its manifest asks for the highest rights the user has (highestAvailable), "
                        "which for an administrator means elevation";
    } else if (detected) {
        elevation.why =
            "installer detection takes it for an installer: " +
            (elevation.installerName ? "its name holds \"install\", \"setup\" or "
                                       "\"update\""
                                     : "its version resource says " + elevation.installerText) +
            ", and it has no requestedExecutionLevel";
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
    bool doubleClickElevated = machine.elevated && !machine.fullAdministrator;
    elevation.refusedDoubleClick =
        !doubleClickElevated && refused(machine.filteredAdministrator || machine.fullAdministrator);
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
        step.found = state.exists && !state.folder;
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

std::string FolderText(const ValueRead &read) {
    auto nul = std::find(read.bytes.begin(), read.bytes.end(), 0);
    return std::string(read.bytes.begin(), nul);
}

std::string RegAdd(const Diagnosis &d, const std::string &folder) {
    return "reg add \"HKLM\\" + std::string(ProductKey) + "\" /v AppPath /t REG_SZ /d \"" +
           Readable(folder) + "\" /f /reg:" + (d.machine.process64 ? "64" : "32");
}

void RegistrationFindings(Diagnosis &d) {
    const ValueRead &read = d.value.read;
    std::string where = "HKLM\\" + std::string(ProductKey) +
                        (d.machine.windows64 ? " (" + OwnViewName(d.machine) + " view)" : "");
    if (d.other && d.other->read.Found() && !read.Found()) {
        d.findings.push_back(
            {true,
             "AppPath is only in the " + OtherViewName(d.machine) +
                 " registry view, which LAUNCH.EXE, a " + OwnViewName(d.machine) +
                 " program, does not read: it looks at " + where + ".",
             "Write it where LAUNCH.EXE looks, from a command prompt run as administrator: " +
                 RegAdd(d, FolderText(d.other->read)) +
                 " (or install with the product's own installer)."});
    } else if (read.openStatus == ERROR_FILE_NOT_FOUND) {
        d.findings.push_back({true,
                              "The product is not registered: the key " + where +
                                  " does not exist, so LAUNCH.EXE takes it as not installed.",
                              "Install the product. If it is installed, repair or reinstall it "
                              "so that its installer writes AppPath."});
    } else if (read.openStatus != ERROR_SUCCESS) {
        d.findings.push_back(
            {true,
             "The key " + where +
                 " cannot be read: " + ErrorText(static_cast<DWORD>(read.openStatus)) + ".",
             "Let users read the key (regedit, Permissions: Users, Read), or reinstall."});
    } else if (read.queryStatus != ERROR_SUCCESS) {
        d.findings.push_back({true,
                              "The key " + where + " holds no value AppPath (" +
                                  ErrorText(static_cast<DWORD>(read.queryStatus)) + ").",
                              "Repair or reinstall the product, or write the value: " +
                                  RegAdd(d, "INSTALL FOLDER") + "."});
    } else {
        d.findings.push_back(
            {true,
             "AppPath is " + std::to_string(read.bytes.size()) +
                 " bytes: too long for LAUNCH.EXE, which takes at most 259 and a terminator.",
             "Install the product into a folder whose path has at most 258 characters."});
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
                {true,
                 name + " lies in the install folder, but the environment variable "
                        "NoDefaultCurrentDirectoryInExePath takes the current directory out of "
                        "Windows' search, so it is not found and nothing starts.",
                 "Remove NoDefaultCurrentDirectoryInExePath from the environment (System "
                 "Properties, Environment Variables), or put LAUNCH.EXE in the install folder."});
        } else if (setup) {
            d.findings.push_back(
                {true,
                 "No " + name + " is found beside LAUNCH.EXE (" + Readable(d.launcherFolder) +
                     ") nor in the folder it is started in (" + Readable(d.startIn) +
                     "): nothing starts, and nothing tells the user.",
                 "Install the product from its installation medium; or start LAUNCH.EXE there, "
                 "with " +
                     name + " beside it."});
        } else {
            d.findings.push_back(
                {true,
                 name + " is not found: not in the install folder " + Readable(d.installFolder) +
                     ", nor beside LAUNCH.EXE, in the system folders or on PATH. Nothing starts, "
                     "and LAUNCH.EXE shows nothing.",
                 "Repair or reinstall the product, so that " + Readable(installed) + " exists."});
        }
        return;
    }
    if (!d.cannotRun.empty()) {
        d.findings.push_back({true,
                              "Windows cannot run " + Readable(search.found) + ": " + d.cannotRun +
                                  ". Nothing starts, and LAUNCH.EXE shows nothing.",
                              setup ? "Copy a good " + name + " from the installation medium."
                                    : "Reinstall the product with the build made for this "
                                      "Windows, or replace the damaged file."});
        return;
    }
    if (d.elevation.refusedDoubleClick || d.elevation.refusedHere) {
        d.findings.push_back(
            {true,
             "Windows refuses to start " + Readable(search.found) +
                 " from LAUNCH.EXE run without elevation (error 740, the requested operation "
                 "requires elevation), and LAUNCH.EXE shows nothing: " +
                 d.elevation.why + ".",
             setup ? "Start " + name +
                         " by hand with \"Run as administrator\". The lasting fix is a manifest "
                         "in it with a requestedExecutionLevel (see the README, Deploying)."
                   : "For now, start LAUNCH.EXE with \"Run as administrator\". The lasting fix "
                     "is a program whose manifest asks for asInvoker."});
    }
    if (!setup && Lower(FolderOf(search.found)) != Lower(d.decision.start->currentDirectory)) {
        d.findings.push_back(
            {false,
             "The " + name + " that starts is " + Readable(search.found) +
                 ", not the one in "
                 "the install folder " +
                 Readable(d.installFolder) +
                 ": Windows looks in LAUNCH.EXE's folder, and the current directory, before it.",
             "Remove or rename the stray copy, or keep LAUNCH.EXE in the install folder or in a "
             "folder of its own."});
    }
}

void FolderFindings(Diagnosis &d) {
    std::string folder = Readable(d.installFolder);
    std::string fix = "Reinstall the product, or make AppPath name the folder that holds "
                      "QUARLO.EXE: " +
                      RegAdd(d, "INSTALL FOLDER") + ".";
    if (d.installFolder.empty()) {
        d.findings.push_back({true, "AppPath is empty: it names no folder.", fix});
    } else if (!d.folderState.exists &&
               (d.folderState.error == ERROR_FILE_NOT_FOUND || d.folderState.error == 3)) {
        d.findings.push_back({true, "The registered folder " + folder + " does not exist.", fix});
    } else if (d.folderState.exists && !d.folderState.folder) {
        d.findings.push_back(
            {true, "The registered folder " + folder + " is a file, not a folder.", fix});
    } else if (d.enterError != 0) {
        d.findings.push_back(
            {true,
             "Windows does not enter the registered folder " + folder + ": " +
                 ErrorText(d.enterError) + ".",
             d.enterError == ERROR_ACCESS_DENIED
                 ? "Let users list the folder (its Properties, Security: Users, Read & execute)."
                 : fix});
    } else {
        d.findings.push_back(
            {true,
             "The registered folder " + folder +
                 " can be entered, but its full path is longer than the 260 bytes LAUNCH.EXE "
                 "reads back, or its drive entry cannot be set.",
             "Install the product into a folder whose path has at most 258 characters."});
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
    for (const ValuePlace &place : d.store) {
        if (!place.read.Found()) {
            continue;
        }
        bool failed = d.outcome == Outcome::Box || d.program.empty();
        d.findings.push_back(
            {failed || !d.machine.virtualized,
             "A per-user copy of AppPath in the virtual store, " + place.name + ", names " +
                 Readable(FolderText(place.read)) +
                 ": LAUNCH.EXE run without elevation reads it instead of the machine's value.",
             "As that user, delete the copy so that the machine's value shows through: reg "
             "delete \"" +
                 place.name + "\" /f"});
    }
}

void OtherFindings(Diagnosis &d) {
    if (d.other && d.other->read.Found() && d.value.read.Found() &&
        d.other->read.bytes != d.value.read.bytes) {
        d.findings.push_back(
            {false,
             "The " + OtherViewName(d.machine) + " registry view holds another AppPath (" +
                 Readable(FolderText(d.other->read)) + "); LAUNCH.EXE does not read it.",
             "Nothing, unless the product really lies there: then correct the value LAUNCH.EXE "
             "reads."});
    }
    if (!d.machine.wine.empty()) {
        d.findings.push_back({false,
                              "LAUNCHCK ran under Wine " + d.machine.wine +
                                  ", which has no UAC, installer detection or registry "
                                  "virtualization.",
                              "On Windows, run LAUNCHCK as the user who has the problem."});
    } else if (d.machine.elevated) {
        d.findings.push_back(
            {false,
             "LAUNCHCK ran elevated: Windows then neither virtualizes its registry reads nor "
             "refuses installers, so what it saw can differ from what a double-click sees.",
             "Run LAUNCHCK again from a command prompt that is not elevated, as the user who "
             "has the problem."});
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
        d.inputError = "no launcher: " + Readable(request.launcher) + " does not exist";
        return d;
    }
    ProgramFile image = ReadProgramFile(d.launcher);
    if (launcher.folder || image.kind != ProgramFile::Pe) {
        d.inputError =
            "not a launcher: " + Readable(d.launcher) + " is not a Windows program (no PE image)";
        return d;
    }
    d.launcherFolder = FolderOf(d.launcher);
    d.startIn = request.startIn.empty() ? d.launcherFolder : FullPath(request.startIn);
    PathState start = ExaminePath(d.startIn);
    if (d.startIn.empty() || !start.exists || !start.folder) {
        d.inputError = "no start folder: " + Readable(request.startIn) +
                       (start.exists ? " is not a folder" : " does not exist");
        return d;
    }
    if (DWORD error = EnterFolder(d.startIn)) {
        d.inputError =
            "the start folder " + Readable(d.startIn) + " cannot be entered: " + ErrorText(error);
        return d;
    }
    d.commandLine = request.commandLine.value_or("\"" + d.launcher + "\"" +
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
    d.installFolder = registered ? InstallPath : "";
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
                d.elevation = ElevationFor(*d.file, d.search.found, d.machine);
            }
        }
        if (!d.search.found.empty() && d.cannotRun.empty() && !d.elevation.refusedHere) {
            d.program = d.search.found;
            d.directory = seen.currentDirectory;
        }
        if (d.outcome == Outcome::Setup) {
            RegistrationFindings(d);
        }
        StartFindings(d);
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
    OtherFindings(d);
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

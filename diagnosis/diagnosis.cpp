// The diagnosis: the launcher's own decision run on this machine, and the facts that explain it.
#include "diagnosis.h"

#include "checks.h"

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

namespace {

// What is examined: the launcher, where it starts, its command line. "" when the request holds,
// else why not, in one line.
std::string ReadRequest(Diagnosis &d, const Request &request) {
    d.launcher = FullPath(request.launcher);
    PathState launcher = ExaminePath(d.launcher);
    if (d.launcher.empty() || !launcher.exists) {
        return "no launcher: " + Shown(request.launcher) +
               " does not exist; name the LAUNCH.EXE the user starts with --launcher PATH "
               "(LAUNCHCK runs from any folder)";
    }
    ProgramFile image = ReadProgramFile(d.launcher);
    if (launcher.folder || image.header.kind != winsupport::PeHeader::Pe) {
        return "not a launcher: " + Shown(d.launcher) + " is not a Windows program (no PE image)";
    }
    d.launcherFolder = FolderOf(d.launcher);
    d.startIn = request.startIn.empty() ? d.launcherFolder : FullPath(request.startIn);
    PathState start = ExaminePath(d.startIn);
    if (d.startIn.empty() || !start.exists || !start.folder) {
        return "no start folder: " + Shown(request.startIn) +
               (start.exists ? " is not a folder" : " does not exist");
    }
    if (DWORD error = EnterFolder(d.startIn)) {
        return "the start folder " + Shown(d.startIn) + " cannot be entered: " + ErrorText(error);
    }
    // The launcher's command line is ANSI: its path as the ANSI functions give it.
    d.commandLine = request.commandLine.value_or("\"" + ToLauncher(d.launcher) + "\"" +
                                                 (request.tail.empty() ? "" : " " + request.tail));
    LeadByteTable leadBytes = {};
    LoadLeadByteTable(&leadBytes);
    d.tail = FindArgumentTail(d.commandLine.c_str(), &leadBytes);
    d.noDefaultCurrentDirectory = Variable("NoDefaultCurrentDirectoryInExePath");
    return "";
}

// The launcher's own decision, through the seam. InstallPath is zero at the launcher's process
// start; so it is for each run here.
void RunDecision(Diagnosis &d, bool startForReal) {
    std::memset(InstallPath, 0, sizeof InstallPath);
    StartRecording(startForReal);
    LeadByteTable leadBytes = {};
    LoadLeadByteTable(&leadBytes);
    d.exitCode = RunLauncher(FindArgumentTail(d.commandLine.c_str(), &leadBytes));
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
    d.installFolder = d.outcome != Outcome::Setup ? FromLauncher(InstallPath) : "";
    for (const EntrySeen &entry : d.decision.entries) {
        if (entry.set) {
            d.entry = entry.name + "=" + entry.value;
        }
    }
}

// The value, where the launcher reads it and where it does not.
void ReadValues(Diagnosis &d) {
    std::string view = d.machine.windows64 ? ", " + OwnViewName(d.machine) + " view" : "";
    d.value = {"HKLM\\" + std::string(ProductKey) + view,
               ReadRegistryValue(Registry::OwnView, ProductKey, ValueName)};
    d.verdict = VerdictOf(d.value.read);
    ValueRead stored = ReadRegistryText(Registry::OwnView, ProductKey, ValueName);
    d.storedFolder = stored.TextUpToNul();
    if (d.machine.virtualized) {
        d.own = ValuePlace{d.value.name + ", without virtualization",
                           ReadRegistryValue(Registry::Machine, ProductKey, ValueName)};
    }
    if (d.machine.windows64) {
        d.other = ValuePlace{"HKLM\\" + std::string(ProductKey) + ", " + OtherViewName(d.machine) +
                                 " view",
                             ReadRegistryValue(Registry::OtherView, ProductKey, ValueName)};
        d.otherFolderRead = d.other->read.Found() && LauncherReads(FolderText(d.other->read));
    }
    const std::string software = "SOFTWARE\\";
    std::string below = std::string(ProductKey).substr(software.size());
    for (const std::string &store : {"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\" + below,
                                     "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\"
                                     "WOW6432Node\\" +
                                         below}) {
        d.store.push_back({"HKCU\\" + store, ReadRegistryValue(Registry::User, store, ValueName)});
    }
}

// The registered folder, when the launcher shows its box. A relative folder is taken against the
// start folder, as by the launcher. Where LAUNCH.EXE, reading AppPath through the ANSI code page
// ("RegQueryValueExA function"), gets another name than the one stored, the stored name too, and
// where it is a folder, its short name, which LAUNCH.EXE may read back unchanged.
void ReadFolder(Diagnosis &d) {
    EnterFolder(d.startIn);
    d.folderState = ExaminePath(d.installFolder);
    d.enterError = EnterFolder(d.installFolder);
    EnterFolder(d.startIn);
    if (d.storedFolder.empty() || LauncherReads(d.storedFolder)) {
        return;
    }
    StoredName name;
    name.state = ExaminePath(d.storedFolder);
    if (name.state.exists && name.state.folder) {
        name.shortName = ShortPath(d.storedFolder);
        name.shortNameRead = !name.shortName.empty() && LauncherReads(name.shortName);
    }
    d.unreadableName = name;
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
        if (folder.empty() || Lower(folder) == Lower(d.installFolder) || !LauncherReads(folder)) {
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

// Whether Windows makes the activation context of the program's manifest. It is made for this
// process's width: a program of the other width (a 64-bit QUARLO.EXE beside this 32-bit
// LAUNCHCK) names assemblies of its own, so its manifest is not tried here.
DWORD SideBySideError(const Diagnosis &d) {
    std::uint16_t runsAs = ProcessMachine(*d.file, d.machine.nativeMachine);
    bool sameWidth =
        d.machine.process64 ? runsAs == d.machine.nativeMachine : runsAs == MachineI386;
    if (!d.file->hasManifest || !sameWidth) {
        return 0;
    }
    return ActivationContextError(d.search.found, d.file->manifestFile);
}

// The program Windows finds, and what Windows would make of it.
void ReadProgram(Diagnosis &d) {
    const StartSeen &seen = *d.decision.start;
    d.pathFolders = PathFolders(Variable("PATH").value_or(""));
    d.search = Search(seen.commandLine, d.launcherFolder, seen.currentDirectory, d.pathFolders);
    if (d.search.found.empty()) {
        if (d.outcome != Outcome::Setup) {
            d.installed.path = Join(seen.currentDirectory, seen.commandLine);
            d.installed.there = ExaminePath(d.installed.path).exists;
            d.installed.fits = FitsLauncher(d.installed.path);
        }
        return;
    }
    d.file = ReadProgramFile(d.search.found);
    d.runnable = RunnableHere(*d.file, d.machine);
    if (d.runnable != Runnable::Yes) {
        return;
    }
    std::vector<LayersSeen> layers = ReadLayers(d, d.search.found);
    d.layers.insert(d.layers.end(), layers.begin(), layers.end());
    d.elevation = ElevationFor(*d.file, d.search.found, d.machine,
                               HasLayer(d.layers, d.search.found, "RUNASINVOKER"));
    LookForDlls(d, *d.file, d.search.found, seen.currentDirectory);
    d.executeError = ExecuteAccess(d.search.found);
    d.sideBySideError = SideBySideError(d);
    if (!d.elevation.refusedHere && !d.executeError && !d.sideBySideError) {
        d.program = d.search.found;
        d.directory = seen.currentDirectory;
    }
}

} // namespace

// Every read of the machine: the machine, the request, the launcher's decision, the registry in
// both views, what Windows keeps for the launcher, and the folder or the program.
Diagnosis GatherFacts(const Request &request) {
    Diagnosis d;
    d.machine = winsupport::ReadMachineFacts();
    d.inputError = ReadRequest(d, request);
    if (!d.inputError.empty()) {
        return d;
    }
    RunDecision(d, request.startForReal);
    ReadValues(d);
    d.layers = ReadLayers(d, d.launcher);
    d.debuggers = ReadDebuggers(d.launcher);
    d.policy = ReadPolicy();
    // The mark of the web on LAUNCH.EXE: its Zone.Identifier stream.
    if (auto zone = ReadFileBytes(d.launcher + ":Zone.Identifier", 0, 4096)) {
        d.zoneIdentifier = std::string(zone->begin(), zone->end());
    }
    if (char letter = DriveLetterOf(d.installFolder)) {
        d.folderDrive = DriveKind(std::string(1, letter) + ":\\");
    }
    if (d.outcome == Outcome::Box) {
        ReadFolder(d);
    } else {
        ReadProgram(d);
    }
    if (d.outcome == Outcome::Box ||
        (d.outcome == Outcome::Setup && d.verdict == ValueVerdict::NoValue)) {
        d.folderWithProgram = FolderWithProgram(d);
    }
    return d;
}

// Every check over the facts, the ones that stand in the way first. They read nothing of the
// machine.
void RunChecks(Diagnosis &d) {
    if (d.outcome == Outcome::Box) {
        FolderFindings(d);
    } else {
        if (d.outcome == Outcome::Setup) {
            RegistrationFindings(d);
        }
        StartFindings(d);
        // After the program file's findings and before elevation's: the first Problem leads.
        ActivationContextFindings(d);
        ElevationFindings(d);
        SuspectedElevationFindings(d);
        DllFindings(d);
        TriedFindings(d);
    }
    // A copy in the store that this run read comes first: it is where the folder came from.
    std::vector<Finding> outcome;
    if (ReadFromStore(d)) {
        outcome = std::move(d.findings);
        d.findings.clear();
    }
    StoreFindings(d);
    d.findings.insert(d.findings.end(), outcome.begin(), outcome.end());
    DebuggerFindings(d);
    LayerFindings(d);
    PolicyFindings(d);
    ZoneFindings(d);
    OtherViewFindings(d);
    OtherFindings(d);
    ScreenCommands(d);
    std::stable_partition(d.findings.begin(), d.findings.end(),
                          [](const Finding &finding) { return finding.blocks; });
}

Diagnosis Diagnose(const Request &request) {
    Diagnosis d = GatherFacts(request);
    if (d.inputError.empty()) {
        RunChecks(d);
    }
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

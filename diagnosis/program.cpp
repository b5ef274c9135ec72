// The program file and Windows' search for it (LC3xx), and what --try saw of its start (LC7xx).
#include "checks.h"

namespace diag {
namespace {

// The build number of "10.0.22631 (...)", 0 when unknown.
unsigned long BuildNumber(const std::string &version) {
    std::size_t first = version.find('.');
    std::size_t second = first == std::string::npos ? first : version.find('.', first + 1);
    if (second == std::string::npos) {
        return 0;
    }
    return std::strtoul(version.c_str() + second + 1, nullptr, 10);
}

} // namespace

// Whether Windows can run this file as a program here ("PE Format").
Runnable RunnableHere(const ProgramFile &file, const winsupport::MachineFacts &machine) {
    if (!file.readable) {
        return file.folder ? Runnable::Folder : Runnable::Unreadable;
    }
    const winsupport::PeHeader &header = file.header;
    switch (header.kind) {
    case winsupport::PeHeader::NoProgram:
        return Runnable::NoProgram;
    case winsupport::PeHeader::DosProgram:
        return machine.windows64 ? Runnable::DosProgram : Runnable::Yes;
    case winsupport::PeHeader::Pe:
        break;
    }
    if (header.characteristics & 0x2000) {
        return Runnable::Dll;
    }
    if (!(header.characteristics & 0x0002)) {
        return Runnable::NotExecutable;
    }
    bool runs = header.machine == machine.nativeMachine;
    if (machine.nativeMachine == MachineAmd64) {
        runs = runs || header.machine == MachineI386;
    } else if (machine.nativeMachine == MachineArm64) {
        // x86 programs run emulated; x64 programs from Windows 11 (build 22000) on; 32-bit Arm
        // programs until Windows 11 24H2 (build 26100), which dropped them (Microsoft's Windows
        // on Arm documentation; the build is inferred from the version's release).
        unsigned long build = BuildNumber(machine.version);
        runs = runs || header.machine == MachineI386 ||
               (header.machine == MachineAmd64 && build >= 22000) ||
               (header.machine == MachineArmNt && build < 26100);
    }
    if (!runs) {
        return Runnable::OtherMachine;
    }
    if (header.subsystem != 2 && header.subsystem != 3) {
        return Runnable::OtherSubsystem;
    }
    return Runnable::Yes;
}

std::string WhyItCannotRun(const Diagnosis &d) {
    if (!d.file) {
        return "";
    }
    const ProgramFile &file = *d.file;
    const winsupport::PeHeader &header = file.header;
    switch (d.runnable) {
    case Runnable::Yes:
        break;
    case Runnable::Folder:
        return "it is a folder, not a file";
    case Runnable::Unreadable:
        return file.error ? "it cannot be read: " + ErrorText(file.error) : "it cannot be read";
    case Runnable::NoProgram:
        return "it is not a program: its first bytes are not the \"MZ\" of a Windows program";
    case Runnable::DosProgram:
        return "it is an MS-DOS or 16-bit Windows program (no PE image), which 64-bit Windows "
               "does not run";
    case Runnable::Dll:
        return "it is a DLL, not a program";
    case Runnable::NotExecutable:
        return "its header does not mark it executable";
    case Runnable::OtherMachine:
        return "it is a program for " + MachineName(header.machine) + ", which this " +
               (d.machine.windows64 ? "64-bit" : "32-bit") + " Windows (" +
               MachineName(d.machine.nativeMachine) + ") does not run";
    case Runnable::OtherSubsystem:
        return "its subsystem is " + std::to_string(header.subsystem) +
               ", neither a Windows GUI (2) nor a console (3) program";
    }
    return "";
}

// WinExec's search for the program's name ("WinExec function"): the launcher's folder, the
// current directory, the system folders, the Windows folder, PATH. A name with a folder in it is
// searched for the same way, as Wine does; what Windows does with it is not documented.
ProgramSearch Search(const std::string &name, const std::string &launcherFolder,
                     const std::string &currentDirectory,
                     const std::vector<std::string> &pathFolders) {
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
    for (const std::string &folder : pathFolders) {
        folders.emplace_back(folder, "PATH");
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

namespace {

// Why the program LAUNCH.EXE asks for is not found.
void NotFoundFindings(Diagnosis &d) {
    const std::string &name = d.search.name;
    bool setup = d.outcome == Outcome::Setup;
    const InstalledProgram &installed = d.installed;
    if (!setup && installed.there && d.search.currentDirectoryLeftOut) {
        d.findings.push_back(
            {Code::CurrentDirectoryLeftOut, true,
             name + " lies in the install folder, but the environment variable "
                    "NoDefaultCurrentDirectoryInExePath takes the current directory out of "
                    "Windows' search, so it is not found and nothing starts.",
             "Remove NoDefaultCurrentDirectoryInExePath from the environment (System "
             "Properties, Environment Variables), or put LAUNCH.EXE in the install folder."});
    } else if (!setup && installed.there && !installed.fits) {
        d.findings.push_back({Code::ProgramPathTooLong, true,
                              name + " lies in the install folder, but its path " +
                                  Shown(installed.path) +
                                  " is longer than the 259 characters Windows takes for a "
                                  "program started this way, so nothing starts.",
                              LongestFolderAdvice});
    } else if (setup) {
        d.findings.push_back(
            {Code::SetupNotFound, true,
             "No " + name + " is found beside LAUNCH.EXE (" + Shown(d.launcherFolder) +
                 ") nor in the folder it is started in (" + Shown(d.startIn) +
                 "): nothing starts, and nothing tells the user.",
             "Install the product from its installation medium; or start LAUNCH.EXE there, "
             "with " +
                 name + " beside it."});
    } else {
        d.findings.push_back(
            {Code::ProgramNotFound, true,
             name + " is not found: not in the install folder " + Shown(d.installFolder) +
                 ", nor beside LAUNCH.EXE, in the system folders or on PATH. Nothing starts, "
                 "and LAUNCH.EXE shows nothing.",
             "Repair or reinstall the product, so that " + Shown(installed.path) + " exists."});
    }
}

} // namespace

void StartFindings(Diagnosis &d) {
    const ProgramSearch &search = d.search;
    std::string name = search.name;
    bool setup = d.outcome == Outcome::Setup;
    if (search.found.empty()) {
        NotFoundFindings(d);
        return;
    }
    if (d.runnable != Runnable::Yes) {
        d.findings.push_back({Code::CannotRun, true,
                              "Windows cannot run " + Shown(search.found) + ": " +
                                  WhyItCannotRun(d) +
                                  ". Nothing starts, and LAUNCH.EXE shows nothing.",
                              setup ? "Copy a good " + name + " from the installation medium."
                                    : "Reinstall the product with the build made for this "
                                      "Windows, or replace the damaged file."});
        return;
    }
    if (d.executeError) {
        d.findings.push_back(
            {Code::MayNotRun, true,
             "Windows does not let " +
                 std::string(d.machine.elevated ? "this elevated run" : "this user") + " run " +
                 Shown(search.found) + ": opening it to run it fails with " +
                 ErrorText(d.executeError) + ", so the start fails and LAUNCH.EXE shows nothing.",
             "Let users run the file: its Properties, Security, Users: Read & execute (or "
             "repair the product, which sets it)."});
    }
    if (!setup && Lower(FolderOf(search.found)) != Lower(d.decision.start->currentDirectory)) {
        d.findings.push_back(
            {Code::StrayCopy, false,
             "The " + name + " that starts is " + Shown(search.found) +
                 ", not the one in "
                 "the install folder " +
                 Shown(d.installFolder) +
                 ": Windows looks in LAUNCH.EXE's folder, and the current directory, before it.",
             "Remove or rename the stray copy, or keep LAUNCH.EXE in the install folder or in a "
             "folder of its own."});
    }
}

namespace {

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
    Finding finding{failed ? Code::EndedWithError : Code::EndedAtOnce, failed,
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

} // namespace

// What --try saw: a start Windows refused, or a program that ended at once, stands in the way.
void TriedFindings(Diagnosis &d) {
    if (!d.decision.start || !d.decision.start->tried || d.search.found.empty()) {
        return; // not tried, or not found: the search has told it
    }
    const TriedStart &tried = *d.decision.start->tried;
    std::string line = "\"" + Readable(d.decision.start->commandLine) + "\"";
    if (!tried.started) {
        Finding finding{Code::StartRefused, true,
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

} // namespace diag

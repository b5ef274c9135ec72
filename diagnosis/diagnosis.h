// The diagnosis of LAUNCH.EXE on the machine it runs on: the launcher's own decision, run through
// the seam (seam.h) so that it starts nothing and shows nothing, and the facts that explain it:
// the registry value in every place it may be, the folder, the program Windows would find and
// whether it can and may run it. GatherFacts gathers them, RunChecks judges them, ReportText
// tells them.
#ifndef LAUNCH_DIAGNOSIS_DIAGNOSIS_H
#define LAUNCH_DIAGNOSIS_DIAGNOSIS_H

#include "codes.h"
#include "launcher_text.h"
#include "machine_access.h"
#include "program_file.h"
#include "seam.h"

#include <optional>
#include <string>
#include <vector>

namespace diag {

struct Request {
    std::string launcher; // LAUNCH.EXE's path
    std::string startIn;  // the folder it is started in; "" for its own folder
    // The whole command line it gets; without one, its path in quotes (as a shortcut or a
    // double-click gives it) followed by tail.
    std::optional<std::string> commandLine;
    std::string tail;
    bool startForReal = false; // --try
};

enum class Outcome { Main, Editor, Setup, Box };

// One place a value is looked for, and what was there.
struct ValuePlace {
    std::string name; // "HKLM\SOFTWARE\...", as a person would type it
    ValueRead read;
};

// What the launcher's rule makes of the value's bytes: the key cannot be opened, the value cannot
// be read, it is larger than the launcher's buffer of 260 bytes, it fills the buffer with no NUL
// (no room for one), or it registers the folder, its bytes up to the first NUL.
enum class ValueVerdict { KeyNotOpened, NoValue, TooLarge, NoRoomForNul, Registered };

// The search Windows makes for the program's name ("WinExec function").
struct SearchStep {
    std::string folder;
    std::string why;       // "LAUNCH.EXE's folder", "the current directory", ...
    std::string candidate; // the full path looked at
    bool found = false;
};
struct ProgramSearch {
    std::string name;
    bool documented = true; // false for a name with a folder in it (SETUP1\SETUP.EXE)
    bool currentDirectoryLeftOut = false;
    std::vector<SearchStep> steps;
    std::string found; // "" when no file is found
};

// The program in the install folder, looked at when Windows' search does not find it and the
// launcher asks for the product's own program: whether it is there, and whether its path fits
// the ANSI functions WinExec goes through.
struct InstalledProgram {
    std::string path; // "" when not looked at
    bool there = false;
    bool fits = false;
};

// A DLL that the program (or a DLL of the product's it loads) imports, and where the loader
// would find it ("Dynamic-link library search order"): through an activation context, as a known
// DLL, as an API set, or in a folder.
struct DllLookup {
    enum Via { Folder, SideBySide, Known, ApiSet };
    std::string name;     // as the import directory names it
    std::string neededBy; // the file that imports it
    Via via = Folder;
    std::string found;    // the full path, "" when it is found nowhere (and for an API set)
    std::string assembly; // SideBySide: the manifest of the assembly Windows sends it to
    // SideBySide: the assembly Windows sends it to lacks the file.
    bool assemblyLacksIt = false;
    // SideBySide: Windows did not tell where the assembly lies; its word that the DLL is
    // redirected stands, and found stays "".
    bool assemblyPlaceUntold = false;
    // ApiSet: IsApiSetImplemented's answer; nothing where this Windows cannot tell.
    std::optional<bool> implemented;
};

// AppPath's folder as stored, when LAUNCH.EXE, an ANSI program, reads it as another name: a
// character the ANSI code page lacks arrives as its nearest one or '?'.
struct StoredName {
    PathState state; // what the stored name names
    // Its short (8.3) name, looked for when it is a folder: "" when Windows gives none (a volume
    // may make none); and whether LAUNCH.EXE reads the short name back unchanged.
    std::string shortName;
    bool shortNameRead = false;
};

// Whether Windows can run a file as a program here, and if not, what stops it ("PE Format"): a
// folder, a file it cannot read, no "MZ", an MS-DOS or 16-bit program on 64-bit Windows, a DLL,
// a header not marked executable, another machine's program, a subsystem neither GUI nor console.
enum class Runnable {
    Yes,
    Folder,
    Unreadable,
    NoProgram,
    DosProgram,
    Dll,
    NotExecutable,
    OtherMachine,
    OtherSubsystem
};

// What asks Windows to elevate the program: its manifest's requestedExecutionLevel, or installer
// detection taking it for an installer.
enum class ElevationAsked { No, RequireAdministrator, HighestAvailable, InstallerDetected };

// Why installer detection does not look at the program ("How User Account Control works"): a
// RUNASINVOKER layer overrules it, UAC is off, detection is off, the program does not run as a
// 32-bit x86 process, or its manifest has a requestedExecutionLevel. None when it may look.
enum class NoDetection { None, RunAsInvoker, UacOff, DetectionOff, NotX86, LevelGiven };

// Whether Windows refuses the program to a launcher that is not elevated, and why.
struct Elevation {
    bool refusedHere = false;                  // for LAUNCH.EXE started as this diagnosis was
    bool refusedDoubleClick = false;           // for LAUNCH.EXE started by the user, not elevated
    ElevationAsked asked = ElevationAsked::No; // No when nothing asks for elevation
    bool installerName = false;                // its name holds a keyword of installer detection
    std::string installerText;                 // the version field that holds one, "Name: text"
    bool detectionApplies = false;             // installer detection would look at it
    // Installer detection is not set on this machine, so whether it looks at the program is
    // unknown; and if it does, whether it takes it for an installer.
    bool detectionUnknown = false;
    bool mayBeRefused = false;
    NoDetection whyNoDetection = NoDetection::None; // why installer detection does not look
};

// The compatibility layers Windows keeps for a file, in one of the places it keeps them.
struct LayersSeen {
    std::string path; // the file's full path, as LAUNCHCK names it
    std::string name; // the value's name: the file's long path, as Windows writes it
    Registry where;   // User, OwnView or OtherView
    std::string text; // "~ RUNASADMIN WIN7RTM"
};

// A Debugger value that "Image File Execution Options" holds for a file name: Windows starts the
// debugger in the file's place.
struct DebuggerSeen {
    std::string name;     // the file name it is set for: LAUNCH.EXE's, QUARLO.EXE, ...
    std::string debugger; // what Windows starts instead, as a path of LAUNCHCK's
};

// Application control as this machine's policies in the registry set it.
struct PolicySeen {
    ValueRead saferDefaultLevel; // Software Restriction Policies' DefaultLevel
    bool appLockerRules = false; // AppLocker's key of rules for programs exists
    ValueRead smartAppControl;   // CI\Policy's VerifiedAndReputablePolicyState
};

// Something that stands in the way (a Problem), or that a support person should know (a Note):
// in plain words, with what to do about it.
struct Finding {
    // What it finds: Id(code) is its stable identifier, shown on its line and listed in
    // docs/findings.md (codes.h).
    Code code;
    bool blocks = false; // LAUNCH.EXE does not start the product's program because of it
    std::string problem = {}, todo = {};
    // Whole command lines that carry out the To do, each shown on a line of its own, so that a
    // person can paste it into a command prompt as it stands.
    std::vector<std::string> commands = {};
};

struct Diagnosis {
    std::string inputError; // a usage error or bad input, in one line: nothing else is set

    // What was examined.
    std::string launcher, launcherFolder, startIn; // full paths
    std::string commandLine, tail;                 // the launcher's, and its argument tail
    winsupport::MachineFacts machine;
    std::optional<std::string> noDefaultCurrentDirectory; // the variable, when set

    // What the launcher's decision did.
    Recording decision;
    Outcome outcome = Outcome::Box;
    int exitCode = 0;          // LAUNCH.EXE's
    std::string installFolder; // as the launcher read it, when registered
    std::string entry;         // "=C:=C:\..." that it wrote, or ""

    // The facts behind it.
    ValuePlace value;         // where the launcher reads
    std::string storedFolder; // AppPath there as stored, read through the W functions
    // What the launcher's rule makes of the value it reads.
    ValueVerdict verdict = ValueVerdict::KeyNotOpened;
    std::optional<ValuePlace> own;   // this view without virtualization, when this run has it
    std::optional<ValuePlace> other; // the other registry view, on 64-bit Windows
    bool otherFolderRead = false;    // LAUNCH.EXE would read the other view's folder unchanged
    std::vector<ValuePlace> store;   // the user's virtual store, both places
    PathState folderState;           // the registered folder, when the box came
    DWORD enterError = 0;            // why Windows would not enter it
    std::optional<StoredName> unreadableName; // when the box came for a name LAUNCH.EXE misreads
    // What the install folder's drive is to this process (DriveKind); DriveNoRoot when the
    // folder begins with no drive letter.
    UINT folderDrive = DriveNoRoot;
    // A folder that holds QUARLO.EXE and that AppPath could name instead, when the box came or the
    // key holds no AppPath: the other registry view's folder, or LAUNCH.EXE's own; "" for none.
    std::string folderWithProgram;
    // PATH's folders, in order, as the search for the program and the loader's take them, when
    // the launcher asks for a start.
    std::vector<std::string> pathFolders;
    ProgramSearch search;
    InstalledProgram installed;
    std::optional<ProgramFile> file;   // the file found
    Runnable runnable = Runnable::Yes; // whether Windows can run it
    DWORD executeError = 0;            // why this user may not run it, 0 when it may
    DWORD sideBySideError = 0; // why its manifest gives no activation context, 0 when it does
    Elevation elevation;
    std::vector<LayersSeen> layers; // of LAUNCH.EXE, and of the program when it runs
    std::vector<DllLookup> dlls;    // what the program imports, when LAUNCHCK could look
    // The program has the other width (file system redirection gives it other system folders),
    // so LAUNCHCK did not look for its DLLs.
    bool dllsOfOtherWidth = false;
    // The Debugger values set for LAUNCH.EXE and the product's programs, application control,
    // and LAUNCH.EXE's Zone.Identifier stream when it has one.
    std::vector<DebuggerSeen> debuggers;
    PolicySeen policy;
    std::optional<std::string> zoneIdentifier;

    // The result.
    std::string program;   // the file Windows would start now, "" when nothing starts
    std::string directory; // its current directory, "" when nothing starts
    std::vector<Finding> findings;
};

// The diagnosis in two steps. GatherFacts makes every read of the machine, the launcher's
// decision among them; RunChecks then judges those facts alone, reading nothing more, and adds the
// findings (checks.h). Diagnose is the two.
Diagnosis GatherFacts(const Request &request);
void RunChecks(Diagnosis &diagnosis);
Diagnosis Diagnose(const Request &request);

// The report: plain words first (the first line tells what LAUNCH.EXE would do, then each
// finding with what to do), the facts, and last the prediction block for the test kit.
std::string ReportText(const Diagnosis &diagnosis);
std::string PredictionBlock(const Diagnosis &diagnosis);

// LAUNCHCK's exit code: 0 when LAUNCH.EXE would start the product's program and nothing found
// stands in its way, 1 when something does, 2 for a usage error or bad input.
int ExitCode(const Diagnosis &diagnosis);

// Why Windows cannot run the program file found, in words ("it is a DLL, not a program"); ""
// when it can.
std::string WhyItCannotRun(const Diagnosis &diagnosis);

// What asks for the program's elevation, in words ("its manifest asks for administrator
// rights (requireAdministrator)"); "" when nothing does.
std::string WhyElevation(const Elevation &elevation);

// "main", "editor", "setup" or "box".
std::string OutcomeName(Outcome outcome);

// Whether the value the launcher read is the copy in the user's virtual store.
bool ValueFromStore(const Diagnosis &diagnosis);

} // namespace diag

#endif

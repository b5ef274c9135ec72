// The LAUNCH.EXE test kit: every end-to-end scenario of the launcher, run on this machine.
//
//   kit.exe [--launcher PATH] [--only GROUP|GROUP/NAME[,...]] [--drives XY] [--unc \\SERVER\SHARE]
//   kit.exe --restore | --dump-registry | --help
//
// Run from an elevated command prompt, with no argument it tests the LAUNCH.EXE beside it in
// every scenario this machine can run. It prints a line a scenario and a closing
// "N passed, N failed, N skipped", writes kit-report.txt beside itself, and exits 0 only when
// nothing failed. The product's registry keys are saved first and restored at the end, also on
// Ctrl+C, Ctrl+Break, a closing console, logoff or shutdown, a crash or std::terminate; a run
// killed outright leaves them saved in %ProgramData%\LaunchKit for --restore. Exit codes: 0
// nothing failed, 1 a scenario failed, 2 refused, 3 interrupted.
#include "kit.h"

#include "files.h"
#include "launch.h"
#include "locked.h"
#include "machine_facts.h"
#include "registry.h"
#include "console.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

namespace {

const char Usage[] =
    "Usage: kit.exe [options]   (from an elevated command prompt)\n"
    "  With no option, tests the LAUNCH.EXE beside kit.exe in every scenario this machine can\n"
    "  run, writes kit-report.txt beside kit.exe and restores the registry as it was.\n"
    "  --launcher PATH      test this LAUNCH.EXE instead (a signed release, for instance)\n"
    "  --only NAME[,NAME]   run only these groups (decision, tail, codepage, registry, folders)\n"
    "                       or scenarios, GROUP/NAME, separated by commas\n"
    "  --drives XY          use the drive letters X: and Y:, already mapped to empty folders the\n"
    "                       kit may write into, instead of mapping free ones itself\n"
    "  --unc \\\\S\\SHARE\\DIR  use this UNC folder, which the kit may write into, instead of\n"
    "                       \\\\localhost\\C$\n"
    "  --screenshot FILE    where to save a picture of the first error box (BMP)\n"
    "  --restore            put back the product's registry keys saved by a run that was killed,\n"
    "                       and remove what it left\n"
    "  --dump-registry      print the product's registry keys, both views, byte for byte\n"
    "  --version            print the kit's version\n"
    "  --test-crash-after N crash on purpose after running decision/main program N times (to\n"
    "                       test the kit itself)\n"
    "  --test-terminate-after N  end through std::terminate after N scenarios (the same)\n";

// The kit's state: the saved keys and the list of what it made, in a folder of the machine's.
std::wstring StateFolder, BackupPath, LeftoversPath;
// The class of the kit's hidden window, which logoff and shutdown reach.
const wchar_t SessionWindowClass[] = L"LaunchKitSession";
std::string SavedKeys; // what SaveProduct wrote to BackupPath: the run restores from this copy
// A critical section, not a mutex: the crash filter may restore on a thread that holds it.
CRITICAL_SECTION RegistryChanges;
bool Restored;
volatile LONG Interrupted;
volatile LONG Saved;     // the registry was saved and is not yet restored
volatile LONG CleanedUp; // the clean-up is over
HANDLE CleanUpDone;      // set when it is

std::wstring BesideKit(const wchar_t *name) {
    return TheWorld.kitFolder + L"\\" + name;
}

// An earlier kit kept its state (the same two files) beside kit.exe. A run of it that was killed
// is still to be restored: --restore takes those files, with the same checks, once the machine's
// state folder holds none.
bool StateLeftBesideKit() {
    for (const wchar_t *name : {L"kit-registry-backup.txt", L"kit-leftovers.txt"}) {
        if (Exists(BesideKit(name))) {
            return true;
        }
    }
    return false;
}

// The kit keeps its state in one folder for the whole machine, as the product's keys are the
// machine's: keys that a run killed from one copy of the kit left saved are restored, or waited
// for, by any other copy. The folder is %ProgramData%\LaunchKit, its place read as a known folder
// of the machine's, not from the environment, which the user's own programs may set. The kit
// makes it with the locked security; one found there must be one only administrators may change.
// "" when it is ready, else why not, in one line.
std::string UseStateFolder() {
    PWSTR data = nullptr;
    HRESULT found = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &data);
    std::wstring programData = SUCCEEDED(found) && data ? data : L"";
    CoTaskMemFree(data);
    if (programData.empty()) {
        return "the folder for programs' data (FOLDERID_ProgramData) cannot be found";
    }
    StateFolder = programData + L"\\LaunchKit";
    BackupPath = StateFolder + L"\\kit-registry-backup.txt";
    LeftoversPath = StateFolder + L"\\kit-leftovers.txt";
    DWORD attributes = GetFileAttributesW(StateFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!MakeLockedFolder(StateFolder)) {
            return "cannot make " + Utf8(StateFolder) + ": " + ErrorText(GetLastError());
        }
        return "";
    }
    std::string why;
    bool unknown = false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        why = "it is not a plain folder";
    } else {
        why = OthersMayWrite(StateFolder, &unknown);
    }
    if (!why.empty()) {
        std::string path = Utf8(StateFolder);
        StateFolder.clear(); // not the kit's to remove
        return path + ": " + why +
               ", and the kit keeps its state only where administrators alone may write; nothing "
               "was changed. See what it holds and who made it, and once nothing in it is "
               "needed, remove it";
    }
    return "";
}

// Puts the product's keys back as they were saved, once; after that no scenario changes them.
// Safe to call from two threads (a closing console's handler and the run).
bool RestoreRegistry() {
    RegistryGuard guard;
    if (!InterlockedExchange(&Saved, 0)) {
        return true;
    }
    Restored = true;
    std::vector<std::string> problems = RestoreProduct(SavedKeys, "the copy saved at the start");
    if (problems.empty()) {
        Say("The product's registry keys are restored as they were.");
        if (!DeleteFileW(BackupPath.c_str())) {
            Say("kit: cannot delete %s (%s); delete it by hand.", Utf8(BackupPath).c_str(),
                ErrorText(GetLastError()).c_str());
        }
        return true;
    }
    for (const std::string &problem : problems) {
        Say("CANNOT RESTORE %s", problem.c_str());
    }
    Say("The saved keys stay in %s: run kit.exe --restore from an elevated command prompt.",
        Utf8(BackupPath).c_str());
    return false;
}

// The registry first, then everything the kit made, telling what stayed. Safe to call more
// than once: each part is done once.
bool CleanUp() {
    bool restored = RestoreRegistry();
    if (InterlockedExchange(&CleanedUp, 1)) {
        return restored;
    }
    std::vector<std::string> left;
    RemoveScenarioFiles(&left);
    TearDownWorld(&left);
    if (left.empty()) {
        DeleteFileW(LeftoversPath.c_str());
    } else {
        for (const std::string &thing : left) {
            Say("LEFT ON THE MACHINE: %s", thing.c_str());
        }
        Say("Once nothing holds them, kit.exe --restore removes them (listed in %s).",
            Utf8(LeftoversPath).c_str());
    }
    RemoveDirectoryW(StateFolder.c_str()); // once it is empty
    SetEvent(CleanUpDone);
    return restored;
}

// Ctrl+C or Ctrl+Break: the run stops at its next step, within a fraction of a second, and
// cleans up. A closing console gives the process about five seconds ("HandlerRoutine callback
// function"): the registry is restored here at once, and the rest of the clean-up is waited for
// only as long as that leaves. Logoff and shutdown do not come here: a console program that loads
// user32, as the kit does, gets no such event ("SetConsoleCtrlHandler function"); they reach it
// through its hidden window (OnSessionMessage).
BOOL WINAPI OnConsoleControl(DWORD event) {
    InterlockedExchange(&Interrupted, 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    RestoreRegistry();
    WaitForSingleObject(CleanUpDone, 3500);
    return TRUE;
}

// Logoff and shutdown: Windows asks every top-level window (WM_QUERYENDSESSION), then tells it
// the session ends (WM_ENDSESSION), after which the process may be ended at any time
// ("WM_ENDSESSION message"). The kit lets the session end, restores the registry at once, and waits
// for the rest of the clean-up as long as a closing console allows.
LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION) {
        return TRUE;
    }
    if (message == WM_ENDSESSION) {
        if (wParam) {
            InterlockedExchange(&Interrupted, 1);
            RestoreRegistry();
            WaitForSingleObject(CleanUpDone, 3500);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The kit's hidden top-level window, on a thread of its own that only serves its messages.
DWORD WINAPI SessionWatcher(void *) {
    WNDCLASSW type{};
    type.lpfnWndProc = OnSessionMessage;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = SessionWindowClass;
    if (!RegisterClassW(&type)) {
        return 1;
    }
    // Top-level (no parent, not a message-only window, which gets no broadcasts), never shown.
    HWND window = CreateWindowExW(0, SessionWindowClass, L"LAUNCH.EXE test kit", WS_OVERLAPPED, 0,
                                  0, 0, 0, nullptr, nullptr, type.hInstance, nullptr);
    if (!window) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

// A crash of the kit itself: the registry is put back before the process ends.
LONG WINAPI OnCrash(EXCEPTION_POINTERS *exception) {
    Say("The kit crashed (exception 0x%08lX); restoring the registry.",
        static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    CleanUp();
    return EXCEPTION_EXECUTE_HANDLER;
}

// The C++ runtime ending the kit (an exception nothing caught, for one): the registry is put
// back before it aborts.
[[noreturn]] void OnTerminate() {
    Say("The kit ended on an error of its own (std::terminate); restoring the registry.");
    CleanUp();
    std::abort();
}

int Refuse(const std::string &line) {
    Tell("kit: %s", line.c_str());
    return 2;
}

} // namespace

bool Stopping() {
    return Interrupted != 0;
}

RegistryGuard::RegistryGuard() {
    EnterCriticalSection(&RegistryChanges);
}

RegistryGuard::~RegistryGuard() {
    LeaveCriticalSection(&RegistryChanges);
}

bool RegistryRestored() {
    return Restored;
}

namespace {

// What the command line asks for.
struct Options {
    const char *only = nullptr, *drives = nullptr, *unc = nullptr;
    std::wstring launcher, screenshot;
    bool restore = false, dump = false, help = false, version = false;
    int crashAfter = -1;
    bool terminate = false; // --test-terminate-after: std::terminate instead of a crash
};

// The options; false, with *refusal saying what is wrong, when they cannot be read.
bool ReadOptions(int argc, char **argv, wchar_t **wargv, Options *o, std::string *refusal) {
    for (int i = 1; i < argc; i++) {
        bool value = i + 1 < argc;
        std::string option = argv[i];
        if (option == "--restore") {
            o->restore = true;
        } else if (option == "--dump-registry") {
            o->dump = true;
        } else if (option == "--help" || option == "/?") {
            o->help = true;
        } else if (option == "--version") {
            o->version = true;
        } else if (value && option == "--launcher") {
            o->launcher = wargv[++i];
        } else if (value && option == "--only") {
            o->only = argv[++i];
        } else if (value && option == "--drives") {
            o->drives = argv[++i];
        } else if (value && option == "--unc") {
            o->unc = argv[++i];
        } else if (value && option == "--screenshot") {
            o->screenshot = wargv[++i];
        } else if (value &&
                   (option == "--test-crash-after" || option == "--test-terminate-after")) {
            o->terminate = option == "--test-terminate-after";
            o->crashAfter = std::atoi(argv[++i]);
        } else {
            *refusal = "unknown or incomplete option " + option + " (kit.exe --help)";
            return false;
        }
    }
    return true;
}

int DumpRegistry() {
    auto text = SerializeProduct();
    if (!text) {
        return Refuse("the product's registry keys cannot be read");
    }
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
}

// --restore: what a killed run left on the machine, its folders and drive letters and the saved
// keys, taken back. Each state file must be one that only administrators could have written,
// and each of its lines must name what the kit makes, before anything is changed.
int RestoreLeftBehind() {
    bool unknown = false;
    for (const std::wstring &state : {LeftoversPath, BackupPath}) {
        bool cannotTell = false;
        std::string why = !Exists(state) ? "" : OthersMayWrite(state, &cannotTell);
        if (!why.empty()) {
            return Refuse(Utf8(state) + ": " + why +
                          ", and the kit uses only what administrators alone could have "
                          "written; nothing was changed");
        }
        unknown = unknown || cannotTell;
    }
    std::vector<Leftover> leftovers;
    std::string refusal = ReadLeftovers(LeftoversPath, &leftovers);
    if (!refusal.empty()) {
        return Refuse(refusal + "; nothing was changed");
    }
    bool saved = Exists(BackupPath);
    std::optional<std::string> keys;
    if (saved && !(keys = ReadSaved(BackupPath, &refusal))) {
        return Refuse(refusal + "; nothing was changed");
    }
    if (unknown) {
        Tell("The folder %s keeps no file security of its own, so who wrote the kit's files "
             "there cannot be told; each of their lines is checked.",
             Utf8(BackupPath.substr(0, BackupPath.find_last_of(L'\\'))).c_str());
    }
    std::vector<std::string> left;
    RemoveLeftovers(leftovers, LeftoversPath, &left);
    for (const std::string &thing : left) {
        Tell("LEFT ON THE MACHINE: %s", thing.c_str());
    }
    if (!saved) {
        Tell("Nothing to restore: no saved copy at %s.", Utf8(BackupPath).c_str());
        return left.empty() ? 0 : 1;
    }
    std::vector<std::string> problems = RestoreProduct(*keys, Printable(Utf8(BackupPath)));
    if (problems.empty() && !DeleteFileW(BackupPath.c_str())) {
        problems.push_back(Printable(Utf8(BackupPath)) +
                           ": the registry matches it again, but it cannot be deleted: " +
                           ErrorText(GetLastError()));
    }
    for (const std::string &problem : problems) {
        Tell("CANNOT RESTORE %s", problem.c_str());
    }
    if (problems.empty()) {
        Tell("The product's registry keys are restored from %s.", Utf8(BackupPath).c_str());
    }
    return problems.empty() && left.empty() ? 0 : 1;
}

// Why a run cannot start, checked before the machine is changed, or "": keys left saved by a
// killed run, a LAUNCH.EXE that is no GUI program, a part of the kit missing, keys that cannot
// be restored exactly.
std::string RefusalBeforeChanges(const Options &o) {
    if (StateLeftBesideKit()) {
        return "a run of an earlier kit that was killed left its state beside kit.exe (" +
               Utf8(BesideKit(L"kit-registry-backup.txt")) + ", " +
               Utf8(BesideKit(L"kit-leftovers.txt")) + "): run kit.exe --restore first";
    }
    if (Exists(BackupPath)) {
        return "a run that was killed left the product's registry keys saved in " +
               Utf8(BackupPath) + ": run kit.exe --restore first";
    }
    TheWorld.launcher = o.launcher.empty() ? BesideKit(L"LAUNCH.EXE") : o.launcher;
    std::string problem = ImageProblem(TheWorld.launcher);
    if (!problem.empty()) {
        return Utf8(TheWorld.launcher) + " " + problem +
               ": it must be a PE32 or PE32+ Windows GUI program";
    }
    TheWorld.standin = BesideKit(L"standin.exe");
    TheWorld.diagnosis = BesideKit(L"LAUNCHCK.EXE");
    for (const std::wstring &part : {TheWorld.standin, TheWorld.diagnosis}) {
        if (!Exists(part)) {
            return Utf8(part.substr(part.find_last_of(L'\\') + 1)) +
                   " is missing beside kit.exe; keep the kit's folder whole";
        }
    }
    std::string unrestorable = Unrestorable();
    if (!unrestorable.empty()) {
        return "the product's registry keys cannot be saved and restored exactly: " + unrestorable +
               "; nothing was changed";
    }
    return "";
}

// The product's keys saved, and every way out of the kit made to restore them: Ctrl+C and the
// like, logoff and shutdown, a crash, std::terminate.
bool SaveKeysAndGuard(std::string *why) {
    CleanUpDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!SaveProduct(BackupPath, &SavedKeys, why)) {
        *why = "cannot save the product's registry keys to " + Utf8(BackupPath) + ": " + *why;
        return false;
    }
    InterlockedExchange(&Saved, 1);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    SetUnhandledExceptionFilter(OnCrash);
    std::set_terminate(OnTerminate);
    if (HANDLE watcher = CreateThread(nullptr, 0, SessionWatcher, nullptr, 0, nullptr)) {
        CloseHandle(watcher);
    }
    return true;
}

// The kit's folders, drive letters and UNC folder made, the machine described and the list of
// what to remove written. False, having said why and cleaned up, when that fails.
bool SetUpRun(const Options &o, const std::wstring &screenshot) {
    char when[64];
    std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    Note("LAUNCH.EXE test kit %s, run on %s (local time)", LAUNCH_VERSION, when);
    std::string why;
    if (!SetUpWorld(o.drives, o.unc, &why)) {
        Say("kit: %s", why.c_str());
        CleanUp();
        return false;
    }
    DescribeMachine();
    Note("%s", "");
    SetHelperFiles(TheWorld.standin, Wide(TheWorld.root + "\\record.txt"));
    DeleteFileW(screenshot.c_str());
    Say("Testing %s", Utf8(TheWorld.launcher).c_str());
    if (!TheWorld.rootWhy.empty()) {
        Say("The kit's folders are in %s: %s.", Printable(TheWorld.root).c_str(),
            TheWorld.rootWhy.c_str());
    }
    DWORD error = ERROR_SUCCESS;
    if (!WriteLeftovers(LeftoversPath, &error)) {
        Say("kit: cannot write %s (%s)", Utf8(LeftoversPath).c_str(), ErrorText(error).c_str());
        CleanUp();
        return false;
    }
    return true;
}

// The scenarios asked for, then the clean-up; the exit code.
int RunAndCleanUp(const Options &o, const std::wstring &screenshot) {
    Tally tally;
    int selected = 0;
    bool refused = false;
    if (!PrepareScenarios()) {
        tally.failed++;
        selected = 1;
    } else if (o.crashAfter >= 0) {
        // For testing the kit itself: N scenarios, then a crash or std::terminate before the
        // clean-up.
        for (int i = 0; i < o.crashAfter; i++) {
            RunScenarios("decision/main program", screenshot, &tally, &refused);
        }
        if (o.terminate) {
            std::terminate();
        }
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else {
        selected = RunScenarios(o.only, screenshot, &tally, &refused);
    }
    if (refused) {
        Say("Windows refuses to start %s here, so no scenario can run: stopped.",
            Utf8(TheWorld.launcher).c_str());
    }
    if (Interrupted) {
        Say("Interrupted: cleaning up.");
    }
    bool restored = CleanUp();
    if (selected == 0) {
        Say("no scenario is named %s", o.only);
        tally.failed++;
    }
    Say("%d passed, %d failed, %d skipped", tally.passed, tally.failed, tally.skipped);
    Note("%s", "");
    Note("When a scenario fails, send this file back with the LAUNCH.EXE named above.");
    if (Interrupted) {
        return 3;
    }
    return !restored || tally.failed ? 1 : 0;
}

// --restore: the machine's state, or when it has none, an earlier kit's beside kit.exe.
int Restore() {
    bool machineState = Exists(BackupPath) || Exists(LeftoversPath);
    if (!machineState && StateLeftBesideKit()) {
        BackupPath = BesideKit(L"kit-registry-backup.txt");
        LeftoversPath = BesideKit(L"kit-leftovers.txt");
    }
    return RestoreLeftBehind();
}

// One run of the kit at a time on the machine, --restore included, as the product's keys and the
// kit's state are the machine's: "" when no other holds the kit's mutex, which this process then
// holds until it ends, however it ends. Else why not, in one line.
std::string OnlyRunOnMachine() {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\LaunchKitRun");
    DWORD error = GetLastError();
    if (!mutex) {
        return "cannot tell whether another run of the kit is going on this machine: " +
               ErrorText(error);
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return "another run of the kit is going on this machine: let it end first";
    }
    return "";
}

// A whole run: what could refuse it checked first, then the report opened, the keys saved, the
// run set up, the scenarios and the clean-up.
int Run(const Options &o) {
    std::string refusal = RefusalBeforeChanges(o);
    if (!refusal.empty()) {
        return Refuse(refusal);
    }
    std::wstring reportPath = BesideKit(L"kit-report.txt");
    if (!OpenReport(reportPath)) {
        return Refuse("cannot write " + Utf8(reportPath) +
                      ": copy the kit's folder to a place you may write to");
    }
    // From here on the machine changes: first the product's keys are saved.
    if (!SaveKeysAndGuard(&refusal)) {
        CloseReport();
        return Refuse(refusal);
    }
    std::wstring screenshot = o.screenshot.empty() ? BesideKit(L"kit-box.bmp") : o.screenshot;
    if (!SetUpRun(o, screenshot)) {
        CloseReport();
        return 2;
    }
    int exitCode = RunAndCleanUp(o, screenshot);
    CloseReport();
    Tell("Report: %s", Utf8(reportPath).c_str());
    return exitCode;
}

} // namespace

int Main(int argc, char **argv, wchar_t **wargv) {
    InitializeCriticalSection(&RegistryChanges);
    // No loader or critical-error box stays on the screen for a program that cannot start:
    // the kit reports it instead. The launcher and the stand-ins inherit the mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    TheWorld.kitFolder = self.substr(0, self.find_last_of(L'\\'));

    Options o;
    std::string refusal;
    if (!ReadOptions(argc, argv, wargv, &o, &refusal)) {
        return Refuse(refusal);
    }
    if (o.help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("LAUNCH.EXE test kit %s\n", LAUNCH_VERSION);
        return 0;
    }
    if (std::string unnamed = o.only ? UnnamedInOnly(o.only) : ""; !unnamed.empty()) {
        return Refuse("--only: no group or scenario is named '" + unnamed +
                      "' (kit.exe --help lists the groups)");
    }
    if (o.dump) {
        return DumpRegistry();
    }
    if (!RunsAsAdministrator()) {
        return Refuse("needs administrator rights: run it from an elevated command prompt "
                      "(Run as administrator)");
    }
    if (!(refusal = OnlyRunOnMachine()).empty() || !(refusal = UseStateFolder()).empty()) {
        return Refuse(refusal);
    }
    int exitCode = o.restore ? Restore() : Run(o);
    // Once no run keeps anything in it, the state folder goes too.
    RemoveDirectoryW(StateFolder.c_str());
    return exitCode;
}

} // namespace kit

int main(int argc, char **argv) {
    int wargc = 0;
    wchar_t **wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (!wargv || wargc != argc) {
        std::fputs("kit: cannot read the command line\n", stdout);
        return 2;
    }
    return kit::Main(argc, argv, wargv);
}

// The simulated Windows machine: test API.
//
// A small model of the part of Windows the launcher touches: a registry below
// HKEY_LOCAL_MACHINE, folders and files with drive letters and UNC names, the current directory,
// the environment block with its "=X:" entries, the ANSI code page, the process command line, and
// a journal of what the launcher did. Every operation of windows_services.h can be made to fail at
// a chosen call. For the diagnosis it also holds what LAUNCHCK.EXE reads besides: the registry's
// other view, HKEY_CURRENT_USER with the virtual store, file bytes, and the Windows and UAC state
// (LAUNCHCK's host build, diagnosis/simulated_access.cpp, reads them). It is test machinery only
// and never part of LAUNCH.EXE.
//
// One file a part of the model: machine.cpp (the state, Reset, the journal, fault injection),
// registry.cpp, file_system.cpp (folders, paths, the current directory, the program search),
// environment.cpp, code_page.cpp (code page, characters, command line) and starts_and_boxes.cpp
// (WinExec, MessageBoxA, ExitProcess, lstrcpyA, wsprintfA); machine.h is what they share.
#ifndef LAUNCH_SIMULATED_WINDOWS_H
#define LAUNCH_SIMULATED_WINDOWS_H

#include "windows_services.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Forgets everything: no keys, no folders but C:\ and the launcher's own folder C:\LAUNCHER, the
// current directory C:\START, an environment holding only PATH, code page 1252, the command line
// "LAUNCH.EXE", no faults, an empty journal.
void Reset();

// ---- Folders and files --------------------------------------------------------------------
// Paths are full Windows paths: "E:\PROD\X" or "\\SERVER\SHARE\DIR". Parents are made too.
void AddFolder(const std::string &path);
void AddFile(const std::string &path);
bool FolderExists(const std::string &fullPath);
std::string CurrentDirectory();
// Sets the current directory as if the launcher had been started there (no checks, no entry).
void SetCurrentDirectoryText(const std::string &fullPath);
// Windows 10's long-path setting: SetCurrentDirectoryA then takes folders past MAX_PATH.
void SetLongPathsEnabled(bool enabled);
// The full directory that SetCurrentDirectoryA would make current for path now, or nothing when
// it would refuse it (injected faults aside). Windows counts its MAX_PATH limit in characters of
// the ANSI code page, not in bytes: under a double-byte code page a current directory can take
// more than MAX_PATH bytes.
std::optional<std::string> FolderToEnter(const std::string &path);

// ---- Environment --------------------------------------------------------------------------
using Environment = std::map<std::string, std::string>; // names as first set, compared folded
std::optional<std::string> GetVariable(const std::string &name);
void SetVariable(const std::string &name, const std::string &value);
Environment EnvironmentBlock();
// Every "=X:" entry of an environment, as "name=value;" text: "=E:=E:\PROD\X;".
std::string DriveEntries(const Environment &environment);

// ---- Registry -----------------------------------------------------------------------------
// Key paths are below HKEY_LOCAL_MACHINE, such as "SOFTWARE\Talvox". Parents are made too.
void AddKey(const std::string &keyPath);
void SetValue(const std::string &keyPath, const std::string &name, DWORD type,
              const std::vector<std::uint8_t> &bytes);
// A string value stored with its terminator.
void SetStringValue(const std::string &keyPath, const std::string &name, const std::string &text,
                    DWORD type = REG_SZ);
int OpenKeyCount();
// Every key and value as text, to show that nothing in the registry changed.
std::string RegistryDump();
// The options and access of the last RegOpenKeyExA call.
DWORD LastOpenOptions();
REGSAM LastOpenAccess();

// ---- Code page and command line -----------------------------------------------------------
// The ANSI code page, and what GetCPInfo reports for it: info when given. Without info, Windows'
// double-byte code pages 932, 936, 949, 950 and 1361 report their real lead bytes, and GetCPInfo
// fails for any other code page. Characters are counted (for MAX_PATH) by what GetCPInfo reports.
void SetCodePage(UINT codePage, std::optional<CPINFO> info = std::nullopt);
void SetCommandLine(const std::string &bytes);
const char *CommandLineBuffer();

// ---- Journal ------------------------------------------------------------------------------
struct StartRequest {
    std::string commandLine; // as passed to WinExec
    UINT show;
    std::string resolvedProgram; // the file that was found, or empty when none was
    std::string currentDirectory;
    Environment environment;
};
struct MessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
const std::vector<StartRequest> &Starts();
const std::vector<MessageBox> &Boxes();
// Names of the operations called, in order.
const std::vector<std::string> &Calls();

// ---- Fault injection ----------------------------------------------------------------------
// Makes the nth call (counted from 1) of the named operation fail, and with fromThenOn every
// later call too. Each operation fails as Windows documents it failing:
//   RegOpenKeyExA, RegQueryValueExA, RegCloseKey: ERROR_ACCESS_DENIED, nothing opened or read;
//   GetCPInfo, SetCurrentDirectoryA, SetEnvironmentVariableA: FALSE, nothing changed;
//   GetCurrentDirectoryA: 0; lstrcpyA: NULL, nothing copied; wsprintfA: 0, nothing written;
//   MessageBoxA: 0, no box shown; WinExec: ERROR_FILE_NOT_FOUND, nothing started.
// GetCommandLineA, GetACP and ExitProcess cannot fail on Windows; naming them is a test error.
void FailCall(const std::string &operation, int nth = 1, bool fromThenOn = false);
// The operations that FailCall accepts.
const std::vector<std::string> &FailableOperations();

// ---- What the diagnosis reads -------------------------------------------------------------
// LAUNCH.EXE is a 32-bit program, so the registry above is its own view of HKEY_LOCAL_MACHINE.
// On 64-bit Windows the other view holds what it does not read; HKEY_CURRENT_USER holds the
// user's virtual store. Key paths are below the hive, as for SetValue.
enum class Hive { Machine, MachineOtherView, CurrentUser };
void SetValue(Hive hive, const std::string &keyPath, const std::string &name, DWORD type,
              const std::vector<std::uint8_t> &bytes);
void SetStringValue(Hive hive, const std::string &keyPath, const std::string &name,
                    const std::string &text);
// Removes a value, as reg delete /v does: false when it is not there.
bool DeleteValue(Hive hive, const std::string &keyPath, const std::string &name);

// A file holding these bytes (AddFile without them makes an empty one).
void AddFile(const std::string &path, const std::vector<std::uint8_t> &bytes);

// The Windows the process runs on, the user's account and the UAC policies. By default 64-bit
// Windows on an x64 machine, UAC on, installer detection not configured, a standard user.
struct WindowsState {
    bool windows64 = true;
    std::uint16_t nativeMachine = 0x8664; // IMAGE_FILE_MACHINE_AMD64
    std::optional<DWORD> enableLua = 1;   // the policy values; nothing when not set
    std::optional<DWORD> enableInstallerDetection;
    std::optional<DWORD> enableVirtualization;
    std::optional<DWORD> enableLinkedConnections;
    bool administrator = false; // under UAC an administrator's processes get a filtered token
    bool elevated = false;      // the process's token is elevated
    std::string version;        // "10.0.26100", as RtlGetVersion tells it; "" for none known
    // Drive letters mapped to network shares in the user's session ("ZY"); their folders are
    // added as any other.
    std::string networkDrives;
    bool desktopVisible = true;  // the process's window station is seen by a person
    std::string notExecutable;   // a file the user may read but not run
    std::string sideBySideFails; // a program whose manifest gives no activation context
    // What the loader answers before it looks in folders: the KnownDLLs key's file names; the
    // DLL names a module's activation context sends to an assembly, with the assembly's
    // manifest; the API sets IsApiSetImplemented denies, and whether Windows has that function.
    std::vector<std::string> knownDlls;
    struct Redirect {
        std::string module, dll, manifestPath;
    };
    std::vector<Redirect> redirects;
    std::vector<std::string> apiSetsAbsent;
    bool apiSetQuery = true;
    // A folder whose name the ANSI code page cannot hold, in the model's bytes: AppPath stores
    // `stored`, which the W functions read and which is a folder of the model, while the
    // launcher's ANSI read gives `launcherReads`; its short name, "" where the volume makes none.
    struct ForeignName {
        std::string launcherReads, stored, shortName;
    };
    std::vector<ForeignName> foreignNames;
};
void SetWindowsState(const WindowsState &state);

// What happens when the diagnosis tries a start for real (--try) of the program at this full
// path: Windows refuses it with an error, or it starts and ends within the wait with an exit
// code. By default a program that is found starts and keeps running.
struct StartOutcome {
    DWORD refusedWith = 0;          // CreateProcess's error; 0 when it starts
    std::optional<DWORD> endedWith; // the exit code, when it ends at once
};
void SetStartOutcome(const std::string &program, const StartOutcome &outcome);
std::optional<StartOutcome> StartOutcomeOf(const std::string &program);
const WindowsState &GetWindowsState();

// What LAUNCHCK's host build (diagnosis/simulated_access.cpp) reads of the model besides the
// launcher's own operations, none of them journalled.
// A value as stored below the hive that holds the key (HiveHolding's rule); open says whether
// the key exists, value is nothing when the key holds no such value.
struct StoredValue {
    bool open = false;
    DWORD type = REG_NONE;
    std::optional<std::vector<std::uint8_t>> bytes;
};
StoredValue ReadStoredValue(Hive hive, const std::string &keyPath, const std::string &name);
// Whether two names are one for Windows, letters folded.
bool SameName(const std::string &a, const std::string &b);
// A path resolved as Windows does against the current directory and the "=X:" entries.
std::optional<std::string> ResolvePath(const std::string &path);
bool FileExists(const std::string &fullPath);
// The bytes of a file (empty when it was added without any).
std::vector<std::uint8_t> FileBytes(const std::string &fullPath);
// The ANSI code page, as GetACP gives it, and the characters a text holds in it.
UINT CodePage();
std::size_t CharacterCount(const std::string &text);
// Registry virtualization of the launcher's reads: a 32-bit process without a manifest that runs
// under UAC without elevation ("Registry Virtualization"). Its reads of a key below
// HKLM\SOFTWARE see the user's virtual store first: a value there wins over the machine's.
bool Virtualized();
// Where the store keeps a key of HKLM\SOFTWARE, below HKEY_CURRENT_USER. For a 32-bit process on
// 64-bit Windows no page says whether it is below WOW6432Node; the model puts it there.
std::string VirtualStoreKey(const std::string &keyPath);

// ---- Exit ---------------------------------------------------------------------------------
// ExitProcess ends the test process with the code (use GoogleTest death tests), after telling
// on stderr a line "start PROGRAM" for each start request, "box CAPTION" for each message box and
// "exit CODE".

} // namespace sim

#endif // LAUNCH_SIMULATED_WINDOWS_H

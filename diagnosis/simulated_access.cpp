// What the diagnosis reads of the machine (machine_access.h, and the machine's facts of
// winsupport/machine_facts.h), on the simulated machine: the same analysis that LAUNCHCK.EXE makes
// on Windows (windows_access.cpp), in the host tests. The launcher's own reads go through the
// simulated operations; the rest reads the model through its test interface (simulated_windows.h).
#include "launcher_text.h"
#include "machine_access.h"
#include "seam.h"
#include "simulated_access.h"
#include "simulated_windows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace diag {
namespace {

std::size_t Reads = 0;

// Counts a read of the machine (MachineReads).
void Read() {
    Reads++;
}

} // namespace

std::size_t MachineReads() {
    return Reads;
}

// Counts one read. The OwnView branch goes through the simulated RegOpenKeyExA and
// RegQueryValueExA, so the launcher's own path is used. Every other view is read straight from the
// model's hives. A failed open or a missing value returns the ValueRead with only the statuses
// that were reached set.
ValueRead ReadRegistryValue(Registry where, const std::string &key, const std::string &name) {
    Read();
    ValueRead read;
    if (where == Registry::OwnView) {
        // Exactly as the launcher opens it, virtualization included.
        HKEY handle;
        read.openStatus = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle);
        if (read.openStatus != ERROR_SUCCESS) {
            return read;
        }
        // The first query asks only for the size and type. The second one fills the buffer, and
        // runs only when the first succeeded with a size above zero.
        DWORD size = 0;
        read.queryStatus =
            RegQueryValueExA(handle, name.c_str(), nullptr, &read.type, nullptr, &size);
        read.bytes.resize(size);
        if (read.queryStatus == ERROR_SUCCESS && size != 0) {
            read.queryStatus = RegQueryValueExA(handle, name.c_str(), nullptr, &read.type,
                                                read.bytes.data(), &size);
        }
        RegCloseKey(handle);
        return read;
    }
    // On a model without windows64, OtherView reads as an unopened key. It never falls back to
    // another hive.
    if (where == Registry::OtherView && !sim::GetWindowsState().windows64) {
        return read; // 32-bit Windows has one view
    }
    sim::StoredValue stored =
        sim::ReadStoredValue(where == Registry::User      ? sim::Hive::CurrentUser
                             : where == Registry::Machine ? sim::Hive::Machine
                                                          : sim::Hive::MachineOtherView,
                             key, name);
    if (!stored.open) {
        return read;
    }
    read.openStatus = ERROR_SUCCESS;
    // An open key without the value keeps queryStatus at its default and leaves bytes empty.
    if (stored.bytes) {
        read.queryStatus = ERROR_SUCCESS;
        read.type = stored.type;
        read.bytes = *stored.bytes;
    }
    return read;
}

// The model's names and texts are the launcher's bytes, as ReadRegistryValue reads them.
// As stored: a name the ANSI read changes is given as Windows keeps it.
ValueRead ReadRegistryText(Registry where, const std::string &key, const std::string &name) {
    // Each call adds two to MachineReads: one here and one in ReadRegistryValue.
    Read();
    ValueRead read = ReadRegistryValue(where, key, name);
    std::string text = read.TextUpToNul();
    // A found text equal to a foreign name's launcherReads is replaced by its stored bytes plus a
    // closing NUL. The loop does not stop, so the last matching entry wins.
    for (const auto &foreign : sim::GetWindowsState().foreignNames) {
        if (read.Found() && text == foreign.launcherReads) {
            read.bytes.assign(foreign.stored.begin(), foreign.stored.end());
            read.bytes.push_back(0);
        }
    }
    return read;
}

// Counted as a read but returned unchanged, since the model keeps no short or long forms.
std::string LongPath(const std::string &path) {
    Read();
    return path;
}

std::string ShortPath(const std::string &path) {
    Read();
    // Only a path byte-equal to a foreign name's stored form has a short name. Every other path
    // gives an empty text.
    for (const auto &foreign : sim::GetWindowsState().foreignNames) {
        if (path == foreign.stored) {
            return foreign.shortName;
        }
    }
    return "";
}

DWORD ExecuteAccess(const std::string &path) {
    Read();
    auto full = sim::ResolvePath(path);
    // A path that does not resolve reports 0, the same as an executable one.
    return full && sim::SameName(*full, sim::GetWindowsState().notExecutable) ? ERROR_ACCESS_DENIED
                                                                              : 0;
}

DWORD ActivationContextError(const std::string &program, const std::string &) {
    Read();
    auto full = sim::ResolvePath(program);
    // Returns 14001 only for the program that resolves to the model's sideBySideFails name, and 0
    // for everything else.
    return full && sim::SameName(*full, sim::GetWindowsState().sideBySideFails) ? 14001 : 0;
}

// A module's context: the module, whose redirects the test set.
struct ModuleContext {
    std::string module;
};

// The manifest file and the DLL flag are ignored. The context holds only the resolved module, and
// is null when the module does not resolve.
std::shared_ptr<const ModuleContext> MakeModuleContext(const std::string &module,
                                                       const std::string &, bool) {
    Read();
    auto full = sim::ResolvePath(module);
    if (!full) {
        return nullptr;
    }
    return std::make_shared<const ModuleContext>(ModuleContext{*full});
}

DllRedirection RedirectedDll(const ModuleContext &context, const std::string &dll) {
    Read();
    DllRedirection redirection;
    // Every matching redirect sets the result, so the last one's manifestPath is kept.
    // directoryName is never filled in here.
    for (const auto &redirect : sim::GetWindowsState().redirects) {
        if (sim::SameName(context.module, redirect.module) && sim::SameName(redirect.dll, dll)) {
            redirection.redirected = true;
            redirection.manifestPath = redirect.manifestPath;
        }
    }
    return redirection;
}

std::vector<std::string> KnownDlls() {
    Read();
    return sim::GetWindowsState().knownDlls;
}

std::optional<bool> ApiSetImplemented(const std::string &name) {
    Read();
    const sim::WindowsState &state = sim::GetWindowsState();
    // Without apiSetQuery the answer is unknown, not false. With it, any name not listed as
    // absent, compared by SameName, counts as implemented.
    if (!state.apiSetQuery) {
        return std::nullopt;
    }
    return std::none_of(state.apiSetsAbsent.begin(), state.apiSetsAbsent.end(),
                        [&](const std::string &absent) { return sim::SameName(absent, name); });
}

UINT DriveKind(const std::string &root) {
    Read();
    const std::string &network = sim::GetWindowsState().networkDrives;
    // The letter is upper-cased before it is looked up among networkDrives, so "e:\\" matches 'E'.
    // A root shorter than two characters skips this test and goes to the folder check.
    if (root.size() >= 2 && root[1] == ':' &&
        network.find(static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])))) !=
            std::string::npos) {
        return DriveRemote;
    }
    auto full = sim::ResolvePath(root);
    return full && sim::FolderExists(*full) ? DriveFixed : DriveNoRoot;
}

PathState ExaminePath(const std::string &path) {
    Read();
    // Returns ERROR_INVALID_PARAMETER for an unresolvable path and ERROR_FILE_NOT_FOUND for one
    // that resolves to nothing. The folder test comes before the file test.
    auto full = sim::ResolvePath(path);
    if (!full) {
        return PathState{false, false, ERROR_INVALID_PARAMETER};
    }
    if (sim::FolderExists(*full)) {
        return PathState{true, true, 0};
    }
    if (sim::FileExists(*full)) {
        return PathState{true, false, 0};
    }
    return PathState{false, false, ERROR_FILE_NOT_FOUND};
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string &path,
                                                       std::uint64_t offset, std::size_t size) {
    Read();
    auto full = sim::ResolvePath(path);
    // A missing file gives nullopt. An offset at or past the end gives an empty vector instead.
    if (!full || !sim::FileExists(*full)) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes = sim::FileBytes(*full);
    if (offset >= bytes.size()) {
        return std::vector<std::uint8_t>();
    }
    // The range is clipped to the file's end. For example, a 10-byte file with offset 8 and size 5
    // gives end min(10, 13) = 10, so 2 bytes are returned.
    std::size_t end = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(offset) + size);
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string FullPath(const std::string &path) {
    Read();
    return sim::ResolvePath(path).value_or("");
}

std::string CurrentFolder() {
    Read();
    return sim::CurrentDirectory();
}

DWORD EnterFolder(const std::string &path) {
    Read();
    // When the model refuses to enter the folder, the error is chosen from what the path resolves
    // to. An unresolvable path becomes "", which is tested the same way.
    auto full = sim::FolderToEnter(path);
    if (!full) {
        std::string resolved = sim::ResolvePath(path).value_or("");
        if (sim::FolderExists(resolved)) {
            return 206; // ERROR_FILENAME_EXCED_RANGE: too long
        }
        return sim::FileExists(resolved) ? 267 /* ERROR_DIRECTORY */ : ERROR_FILE_NOT_FOUND;
    }
    // On success, the current directory becomes the resolved text that FolderToEnter gave.
    sim::SetCurrentDirectoryText(*full);
    return 0;
}

bool CurrentDirectoryInSearch(const std::string &name) {
    Read();
    // A name with a backslash is always searched for in the current directory. A bare name is
    // searched only while NoDefaultCurrentDirectoryInExePath is undefined, whatever its value.
    return name.find('\\') != std::string::npos ||
           !sim::GetVariable("NoDefaultCurrentDirectoryInExePath");
}

std::optional<std::string> Variable(const std::string &name) {
    Read();
    return sim::GetVariable(name);
}

// Both folders are fixed texts. They do not depend on the model's state.
std::string SystemFolder() {
    Read();
    return "C:\\WINDOWS\\SYSTEM32";
}

std::string WindowsFolder() {
    Read();
    return "C:\\WINDOWS";
}

// The start is journalled as the launcher's WinExec would be; the program's outcome is the one
// the test set for it.
TriedStart StartForReal(const char *commandLine, UINT show) {
    Read();
    TriedStart tried;
    // Goes through the simulated WinExec, so the model journals the start just as it journals the
    // launcher's. A result of 31 or less is a refusal, and 0 is reported as ERROR_FILE_NOT_FOUND.
    UINT result = ::WinExec(commandLine, show);
    if (result <= 31) {
        tried.error = result == 0 ? ERROR_FILE_NOT_FOUND : result;
        return tried;
    }
    // Takes the latest journalled start. A program with no outcome set by the test gets a default
    // StartOutcome, and is started exactly when refusedWith is 0.
    tried.program = sim::Starts().back().resolvedProgram;
    sim::StartOutcome outcome = sim::StartOutcomeOf(tried.program).value_or(sim::StartOutcome{});
    tried.error = outcome.refusedWith;
    tried.started = outcome.refusedWith == 0;
    tried.exitCode = outcome.endedWith;
    return tried;
}

// Passed to the simulated SetEnvironmentVariableA, so later Variable reads and starts see the
// entry.
BOOL SetVariableForReal(const char *name, const char *value) {
    Read();
    return ::SetEnvironmentVariableA(name, value);
}

std::string Readable(const std::string &ansi) {
    std::string out;
    for (char c : ansi) {
        auto byte = static_cast<unsigned char>(c);
        // ASCII bytes are kept as they are. Any byte of 0x80 or above is written as four
        // characters, a backslash, 'x' and two upper-case hex digits; 0xE9, for example, becomes
        // "\xE9".
        if (byte < 0x80) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

// The model's paths are the launcher's ANSI bytes: shown as Readable shows them, and passed
// across the border unchanged.
std::string Shown(const std::string &path) {
    return Readable(path);
}

std::string FromLauncher(const std::string &ansi) {
    return ansi;
}

std::string ToLauncher(const std::string &path) {
    return path;
}

// The model's paths are the launcher's bytes already, but for the foreign names it holds.
bool LauncherReads(const std::string &path) {
    Read();
    const auto &foreign = sim::GetWindowsState().foreignNames;
    // False only for a path byte-equal to a foreign name's stored form.
    return std::none_of(foreign.begin(), foreign.end(),
                        [&](const auto &name) { return name.stored == path; });
}

bool PathBytesAreAnsi() {
    return true;
}

bool FitsLauncher(const std::string &path) {
    Read();
    // Counts characters through the model, not bytes, against the limit of 260.
    return sim::CharacterCount(path) < MAX_PATH;
}

std::string ErrorText(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "error 2 (The system cannot find the file specified)";
    case ERROR_ACCESS_DENIED:
        return "error 5 (Access is denied)";
    default:
        // Only errors 2 and 5 have texts. Any other error is only its number, so 206 becomes
        // "error 206".
        return "error " + std::to_string(error);
    }
}

} // namespace diag

// The machine's facts (machine_facts.h) as LAUNCHCK would read them on the simulated machine.
namespace winsupport {

MachineFacts ReadMachineFacts() {
    diag::Read();
    const sim::WindowsState &state = sim::GetWindowsState();
    // An unset policy value is reported as "(none)". A set one is reported as its decimal number.
    auto policy = [](const std::optional<DWORD> &value) {
        return value ? std::to_string(*value) : std::string("(none)");
    };
    MachineFacts facts;
    facts.windows64 = state.windows64;
    facts.nativeMachine = state.nativeMachine;
    facts.version = state.version;
    facts.process64 = false; // the model is of the 32-bit launcher
    facts.codePage = sim::CodePage();
    facts.enableLua = policy(state.enableLua);
    facts.enableInstallerDetection = policy(state.enableInstallerDetection);
    facts.enableVirtualization = policy(state.enableVirtualization);
    facts.enableLinkedConnections = policy(state.enableLinkedConnections);
    // A visible desktop is session 1 and an invisible one is session 0. Each has its own station
    // name.
    facts.desktop.name = state.desktopVisible ? "WinSta0\\Default" : "Service-0x0-3e7$\\Default";
    facts.desktop.visible = state.desktopVisible;
    facts.desktop.session = state.desktopVisible ? 1 : 0;
    // An unset EnableLua counts as UAC on. For example, an administrator with EnableLua 0 and no
    // elevation reads as elevated and administrator, but neither filtered nor full administrator.
    bool uac = state.enableLua.value_or(1) != 0;
    facts.elevated = state.elevated || (state.administrator && !uac);
    facts.administrator = state.administrator && facts.elevated;
    facts.filteredAdministrator = uac && state.administrator && !state.elevated;
    facts.fullAdministrator = uac && state.administrator && state.elevated;
    facts.virtualized = sim::Virtualized();
    return facts;
}

} // namespace winsupport

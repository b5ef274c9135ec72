// What the diagnosis reads of the machine besides the launcher's own calls, in one place, so that
// the same analysis runs on Windows (windows_access.cpp) and, in the host tests, against the
// simulated Windows machine (simulated_access.cpp). Paths are LAUNCHCK's own: on Windows UTF-8,
// read and written through the W functions, so that a folder named outside the ANSI code page is
// found; on the simulated machine the ANSI bytes it models (launcher_text.h converts at the
// border). Only the gathering of the facts calls these; nothing here changes the machine, and
// the one call that changes anything of this process is EnterFolder. What the seam passes on to
// the machine is in seam.h.
#ifndef LAUNCH_DIAGNOSIS_MACHINE_ACCESS_H
#define LAUNCH_DIAGNOSIS_MACHINE_ACCESS_H

#include "machine_facts.h"
#include "windows_services.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace diag {

// Where a registry value is read. OwnView is HKEY_LOCAL_MACHINE exactly as the launcher opens it
// (KEY_READ, no view named: this process's view, virtualized when the process is); Machine is
// the same view with this process's virtualization switched off for the read, so the machine's
// own keys without the user's virtual store; OtherView is the other view of 64-bit Windows; User
// is HKEY_CURRENT_USER at exactly the path given.
enum class Registry { OwnView, Machine, OtherView, User };

struct ValueRead {
    LONG openStatus = ERROR_FILE_NOT_FOUND;  // of opening the key
    LONG queryStatus = ERROR_FILE_NOT_FOUND; // of reading the value, when the key opened
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> bytes;
    bool Found() const {
        return openStatus == ERROR_SUCCESS && queryStatus == ERROR_SUCCESS;
    }
    // The bytes up to the first NUL, or all of them when the value holds none.
    std::string TextUpToNul() const {
        return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
    }
};
ValueRead ReadRegistryValue(Registry where, const std::string &key, const std::string &name);
// A string value named by a path of LAUNCHCK's, as Windows itself writes such names (the
// compatibility layers): read through the W functions, its text as a path of LAUNCHCK's.
ValueRead ReadRegistryText(Registry where, const std::string &key, const std::string &name);
// A path's long form (GetLongPathNameW), as Explorer names a file; the path itself when Windows
// cannot tell.
std::string LongPath(const std::string &path);
// A path's short (8.3) form (GetShortPathNameW), "" when Windows gives none: a volume may make no
// short names.
std::string ShortPath(const std::string &path);

struct PathState {
    bool exists = false;
    bool folder = false;
    DWORD error = 0; // why it could not be examined (ERROR_FILE_NOT_FOUND when it is not there)
};
PathState ExaminePath(const std::string &path);

// Up to size bytes of a file from offset; fewer at its end; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string &path,
                                                       std::uint64_t offset, std::size_t size);

// The full path Windows makes of a path against the current directory, "" when it cannot.
std::string FullPath(const std::string &path);
std::string CurrentFolder();
// Makes a folder this process's current directory: 0, or Windows' error.
DWORD EnterFolder(const std::string &path);
// Whether Windows searches the current directory for a program of this name
// (NeedCurrentDirectoryForExePathA).
bool CurrentDirectoryInSearch(const std::string &name);
std::optional<std::string> Variable(const std::string &name);
// What a drive root ("Z:\\") is to this process, as GetDriveType's values ("GetDriveTypeA
// function") tell it: no drive here, a fixed disk, a network drive, and the others.
constexpr UINT DriveNoRoot = 1, DriveFixed = 3, DriveRemote = 4;
UINT DriveKind(const std::string &root);
// Whether this process may open a file to run it (FILE_EXECUTE): 0, or Windows' error, such as
// ERROR_ACCESS_DENIED where the file's security lets the user read it but not run it.
DWORD ExecuteAccess(const std::string &path);
// Whether Windows makes an activation context of a program's manifest, as it does when it starts
// the program ("CreateActCtxA function"): 0, or its error, such as ERROR_SXS_CANT_GEN_ACTCTX
// (14001) for a manifest whose dependencies cannot be had. manifestFile is "" for the embedded
// manifest (resource ID 1).
DWORD ActivationContextError(const std::string &program, const std::string &manifestFile);
// What the loader asks of a DLL's name before it looks in any folder ("Dynamic-link library
// search order"): the activation context made from a module's manifest, as Windows makes it for
// the module: the program's (resource ID 1, or manifestFile beside it), or a DLL's own (resource
// ID 2, ISOLATIONAWARE_MANIFEST_RESOURCE_ID). MakeModuleContext makes it once, nothing for a
// module without such a manifest or one whose context Windows cannot make (CreateActCtxW);
// RedirectedDll then asks it for each DLL's name: activated, FindActCtxSectionStringW with
// ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION says whether it sends the name to an assembly, and
// QueryActCtxW (AssemblyDetailedInformationInActivationContext) where that assembly lies.
struct ModuleContext; // each machine's own: Windows' activation context, or the simulated module
std::shared_ptr<const ModuleContext>
MakeModuleContext(const std::string &module, const std::string &manifestFile, bool moduleIsDll);
struct DllRedirection {
    bool redirected = false;
    std::string manifestPath;  // the assembly's manifest, "" when Windows does not tell
    std::string directoryName; // its folder below the Windows folder's WinSxS, "" for none
};
DllRedirection RedirectedDll(const ModuleContext &context, const std::string &dll);
// The file names the KnownDLLs key lists (HKLM\SYSTEM\CurrentControlSet\Control\Session
// Manager\KnownDLLs): the loader takes these from the system folder, whatever lies elsewhere.
std::vector<std::string> KnownDlls();
// IsApiSetImplemented's answer for an API set's name ("IsApiSetImplemented function"); nothing
// where this Windows has no such function.
std::optional<bool> ApiSetImplemented(const std::string &name);
std::string SystemFolder();  // GetSystemDirectory
std::string WindowsFolder(); // GetWindowsDirectory

// The machine's facts, and those of this process's token, come from winsupport::ReadMachineFacts
// (machine_facts.h), which the simulated machine defines for the host tests.

} // namespace diag

#endif

// What the diagnosis reads of the machine (machine_access.h), on Windows. Every key and handle
// has one owner (kit/owners.h).
#include "launcher_text.h"
#include "machine_access.h"
#include "seam.h"

#include "files.h"
#include "process.h"
#include "registry_key.h"
#include "owners.h"
#include "console.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace diag {
namespace {

// A text that a Windows call fills in, asking first for the size it needs (NUL included), as
// UTF-8.
template <typename Call> std::string Filled(Call call) {
    DWORD size = call(nullptr, 0);
    while (size != 0) {
        std::wstring text(size, L'\0');
        DWORD length = call(text.data(), size);
        if (length < size) {
            text.resize(length);
            return winsupport::Utf8(text);
        }
        size = length; // it grew meanwhile
    }
    return "";
}

// This process's registry virtualization switched off while it lives, and back on after
// ("TOKEN_INFORMATION_CLASS": TokenVirtualizationEnabled may be set on a process's token).
struct VirtualizationOff {
    HANDLE token = nullptr;
    DWORD was = 0;
    VirtualizationOff() {
        DWORD off = 0;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, &token) &&
            winsupport::ReadTokenVirtualization(token, &was) && was) {
            SetTokenInformation(token, TokenVirtualizationEnabled, &off, sizeof off);
        }
    }
    ~VirtualizationOff() {
        if (token) {
            if (was) {
                SetTokenInformation(token, TokenVirtualizationEnabled, &was, sizeof was);
            }
            CloseHandle(token);
        }
    }
    VirtualizationOff(const VirtualizationOff &) = delete;
    VirtualizationOff &operator=(const VirtualizationOff &) = delete;
};

} // namespace

DWORD ExecuteAccess(const std::string &path) {
    HANDLE file = CreateFileW(winsupport::FromUtf8(path).c_str(), FILE_EXECUTE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    CloseHandle(file);
    return 0;
}

namespace {

// The activation context Windows makes of a module's manifest: the embedded one (resource ID
// resource), or manifestFile. Empty, with the error, when it makes none.
winsupport::UniqueActCtx MadeContext(const std::string &module, const std::string &manifestFile,
                                     WORD resource, DWORD *error) {
    std::wstring source = winsupport::FromUtf8(manifestFile.empty() ? module : manifestFile);
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.lpSource = source.c_str();
    if (manifestFile.empty()) {
        context.lpResourceName = MAKEINTRESOURCEW(resource);
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    }
    HANDLE handle = CreateActCtxW(&context);
    *error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return winsupport::UniqueActCtx(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

} // namespace

DWORD ActivationContextError(const std::string &program, const std::string &manifestFile) {
    DWORD error = 0;
    MadeContext(program, manifestFile, 1, &error); // CREATEPROCESS_MANIFEST_RESOURCE_ID
    return error;
}

struct ModuleContext {
    winsupport::UniqueActCtx context;
};

std::shared_ptr<const ModuleContext>
MakeModuleContext(const std::string &module, const std::string &manifestFile, bool moduleIsDll) {
    // CREATEPROCESS_MANIFEST_RESOURCE_ID for a program, ISOLATIONAWARE_MANIFEST_RESOURCE_ID for a
    // DLL ("Using Side-by-side Assemblies as a Resource").
    DWORD error = 0;
    winsupport::UniqueActCtx context =
        MadeContext(module, manifestFile, moduleIsDll ? 2 : 1, &error);
    if (!context) {
        return nullptr;
    }
    return std::make_shared<const ModuleContext>(ModuleContext{std::move(context)});
}

DllRedirection RedirectedDll(const ModuleContext &module, const std::string &dll) {
    DllRedirection redirection;
    ULONG_PTR cookie = 0;
    if (!ActivateActCtx(module.context.get(), &cookie)) {
        return redirection;
    }
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    std::wstring name = winsupport::FromUtf8(dll);
    BOOL found =
        FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
                                 ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name.c_str(), &data);
    DeactivateActCtx(0, cookie);
    if (!found) {
        return redirection;
    }
    winsupport::UniqueActCtx holder(data.hActCtx);
    redirection.redirected = true;
    DWORD index = data.ulAssemblyRosterIndex;
    SIZE_T needed = 0;
    QueryActCtxW(0, data.hActCtx, &index, AssemblyDetailedInformationInActivationContext, nullptr,
                 0, &needed);
    std::vector<ULONG_PTR> buffer(needed / sizeof(ULONG_PTR) + 1);
    if (needed &&
        QueryActCtxW(0, data.hActCtx, &index, AssemblyDetailedInformationInActivationContext,
                     buffer.data(), buffer.size() * sizeof(ULONG_PTR), &needed)) {
        const auto *info =
            reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION *>(
                buffer.data());
        if (info->lpAssemblyManifestPath) {
            redirection.manifestPath = winsupport::Utf8(info->lpAssemblyManifestPath);
        }
        if (info->lpAssemblyDirectoryName) {
            redirection.directoryName = winsupport::Utf8(info->lpAssemblyDirectoryName);
        }
    }
    return redirection;
}

std::vector<std::string> KnownDlls() {
    std::vector<std::string> names;
    winsupport::ViewKey key;
    if (winsupport::OpenKey(HKEY_LOCAL_MACHINE,
                            L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs", 0,
                            KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; index++) {
        wchar_t valueName[256];
        DWORD nameSize = std::size(valueName), type = 0;
        BYTE data[1024];
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        LONG status =
            RegEnumValueW(key.get(), index, valueName, &nameSize, nullptr, &type, data, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        data[dataSize] = data[dataSize + 1] = 0;
        names.push_back(winsupport::Utf8(reinterpret_cast<const wchar_t *>(data)));
    }
    return names;
}

std::optional<bool> ApiSetImplemented(const std::string &name) {
    using Call = BOOL(WINAPI *)(PCSTR);
    HMODULE base = GetModuleHandleW(L"kernelbase.dll");
    auto call = base ? reinterpret_cast<Call>(reinterpret_cast<void (*)()>(
                           GetProcAddress(base, "IsApiSetImplemented")))
                     : nullptr;
    if (!call) {
        return std::nullopt;
    }
    // The set's name without ".dll", as "Detect API set availability" passes it.
    std::string contract = name;
    if (contract.size() > 4 &&
        CompareStringOrdinal(winsupport::Wide(contract.substr(contract.size() - 4)).c_str(), -1,
                             L".dll", -1, TRUE) == CSTR_EQUAL) {
        contract.resize(contract.size() - 4);
    }
    return call(contract.c_str()) != FALSE;
}

UINT DriveKind(const std::string &root) {
    return GetDriveTypeA(root.c_str());
}

// Opens key for reading where it is kept. The virtual store is read at its own path in the
// 64-bit view, where it is not redirected. This process's own registry view is the launcher's;
// the other view is named explicitly ("Accessing an Alternate Registry View").
static LONG OpenToRead(Registry where, const std::string &key, winsupport::ViewKey *opened) {
    HKEY root = where == Registry::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    REGSAM view = where == Registry::OwnView     ? 0
                  : where == Registry::OtherView ? winsupport::OtherView
                                                 : KEY_WOW64_64KEY;
    return winsupport::OpenKey(root, winsupport::Wide(key), view, KEY_READ, opened);
}

ValueRead ReadRegistryValue(Registry where, const std::string &key, const std::string &name) {
    if (where == Registry::Machine) {
        VirtualizationOff off;
        return ReadRegistryValue(Registry::OwnView, key, name);
    }
    ValueRead read;
    winsupport::ViewKey opened;
    read.openStatus = OpenToRead(where, key, &opened);
    if (read.openStatus == ERROR_SUCCESS) {
        // As the launcher reads it: a string in the ANSI code page.
        read.queryStatus = winsupport::ReadValueAnsi(opened.get(), name, &read.type, &read.bytes);
    }
    return read;
}

ValueRead ReadRegistryText(Registry where, const std::string &key, const std::string &name) {
    ValueRead read;
    winsupport::ViewKey opened;
    read.openStatus = OpenToRead(where, key, &opened);
    std::vector<BYTE> bytes;
    if (read.openStatus == ERROR_SUCCESS) {
        read.queryStatus =
            winsupport::ReadValue(opened.get(), winsupport::FromUtf8(name), &read.type, &bytes);
    }
    if (read.queryStatus == ERROR_SUCCESS) {
        std::string utf8 = winsupport::Utf8(winsupport::ValueText(bytes));
        read.bytes.assign(utf8.begin(), utf8.end());
        read.bytes.push_back(0);
    }
    return read;
}

std::string LongPath(const std::string &path) {
    std::wstring wide = winsupport::FromUtf8(path);
    std::string longer = Filled([&wide](wchar_t *buffer, DWORD size) {
        return GetLongPathNameW(wide.c_str(), buffer, size);
    });
    return longer.empty() ? path : longer;
}

std::string ShortPath(const std::string &path) {
    std::wstring wide = winsupport::FromUtf8(path);
    return Filled([&wide](wchar_t *buffer, DWORD size) {
        return GetShortPathNameW(wide.c_str(), buffer, size);
    });
}

PathState ExaminePath(const std::string &path) {
    DWORD attributes = GetFileAttributesW(winsupport::FromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathState{false, false, GetLastError()};
    }
    return PathState{true, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, 0};
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string &path,
                                                       std::uint64_t offset, std::size_t size) {
    std::optional<std::string> bytes =
        winsupport::ReadFilePart(winsupport::FromUtf8(path), offset, size);
    if (!bytes) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::string FullPath(const std::string &path) {
    std::wstring wide = winsupport::FromUtf8(path);
    return Filled([&wide](wchar_t *buffer, DWORD size) {
        return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
}

std::string CurrentFolder() {
    return Filled([](wchar_t *buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

DWORD EnterFolder(const std::string &path) {
    return SetCurrentDirectoryW(winsupport::FromUtf8(path).c_str()) ? 0 : GetLastError();
}

bool CurrentDirectoryInSearch(const std::string &name) {
    return NeedCurrentDirectoryForExePathW(winsupport::FromUtf8(name).c_str()) != FALSE;
}

std::optional<std::string> Variable(const std::string &name) {
    std::wstring wide = winsupport::FromUtf8(name);
    SetLastError(0);
    if (GetEnvironmentVariableW(wide.c_str(), nullptr, 0) == 0 &&
        GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
    }
    return Filled([&wide](wchar_t *buffer, DWORD size) {
        return GetEnvironmentVariableW(wide.c_str(), buffer, size);
    });
}

std::string SystemFolder() {
    return Filled([](wchar_t *buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
}

std::string WindowsFolder() {
    return Filled([](wchar_t *buffer, DWORD size) { return GetWindowsDirectoryW(buffer, size); });
}

// What WinExec does (see docs/support.md, "What --try does"): CreateProcessA with no
// application name, the command line as given, this process's current directory and
// environment, STARTF_USESHOWWINDOW with the show state, and no handles passed on.
TriedStart StartForReal(const char *commandLine, UINT show) {
    TriedStart tried;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    winsupport::StartRequest request;
    request.commandLine = commandLine;
    request.startup = &startup;
    // Tried once, as WinExec tries: what happens then is what the user would see.
    winsupport::StartedProcess started = winsupport::StartProcess(request);
    if (started.error != ERROR_SUCCESS) {
        tried.error = started.error;
        return tried;
    }
    HANDLE process = started.process.get();
    tried.started = true;
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        path.resize(size);
        tried.program = winsupport::Utf8(path);
    }
    DWORD exitCode = 0;
    if (WaitForSingleObject(process, TriedStartWaitMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &exitCode)) {
        tried.exitCode = exitCode;
    }
    return tried;
}

BOOL SetVariableForReal(const char *name, const char *value) {
    return SetEnvironmentVariableA(name, value);
}

// An ANSI text shows as the path of LAUNCHCK's it names.
std::string Readable(const std::string &ansi) {
    return FromLauncher(ansi);
}

std::string Shown(const std::string &path) {
    return path;
}

std::string FromLauncher(const std::string &ansi) {
    return winsupport::Utf8(winsupport::Wide(ansi));
}

// As the ANSI functions convert: a character the code page lacks becomes its nearest one, or
// '?' (Wine gives LAUNCH.EXE in C:\\Ωμέγα, under code page 1252, the command line
// "C:\\Oµ??a\\LAUNCH.EXE"; that Windows converts the same way is inferred).
std::string ToLauncher(const std::string &path) {
    return winsupport::Ansi(winsupport::FromUtf8(path));
}

bool LauncherReads(const std::string &path) {
    bool exact = false;
    winsupport::Ansi(winsupport::FromUtf8(path), &exact);
    return exact;
}

bool PathBytesAreAnsi() {
    return false;
}

bool FitsLauncher(const std::string &path) {
    return winsupport::FromUtf8(path).size() < MAX_PATH;
}

std::string ErrorText(DWORD error) {
    return winsupport::ErrorText(error);
}

} // namespace diag

// Facts about the Windows machine; see machine_facts.h.
#include "machine_facts.h"

#include "owners.h"
#include "registry_key.h"
#include "text.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace winsupport {

// A value of HKLM's 64-bit view as text, "(none)" when it is not there.
std::string MachineValue(const wchar_t *key, const wchar_t *name) {
    ViewKey opened;
    std::vector<BYTE> data;
    DWORD type = 0;
    if (OpenKey(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, KEY_READ, &opened) != ERROR_SUCCESS ||
        ReadValue(opened.get(), name, &type, &data) != ERROR_SUCCESS) {
        return "(none)";
    }
    if (type == REG_DWORD && data.size() == 4) {
        DWORD number;
        std::memcpy(&number, data.data(), sizeof number);
        return std::to_string(number);
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        return Utf8(ValueText(data));
    }
    return "(type " + std::to_string(type) + ")";
}

// A member of the Administrators group with the group in force: under UAC, only an elevated
// process; an administrator's filtered token holds the group for deny only.
bool RunsAsAdministrator() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member)) {
        member = FALSE;
    }
    FreeSid(administrators);
    return member != FALSE;
}

// Whether the process runs with an elevated token ("TOKEN_ELEVATION"): then Windows neither
// virtualizes its registry access nor applies installer detection to what it starts.
bool RunsElevated() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    UniqueHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

namespace {

// The display's DPI as Windows has it, not as a DPI-unaware program is told (always 96): read in
// a system-aware context where Windows has one (Windows 10 1607 and later).
int DisplayDpi() {
    using SetContextCall = HANDLE(WINAPI *)(HANDLE);
    auto setContext = reinterpret_cast<SetContextCall>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_SYSTEM_AWARE
    HANDLE before = setContext ? setContext(reinterpret_cast<HANDLE>(-2)) : nullptr;
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (before) {
        setContext(before);
    }
    return dpi;
}

} // namespace

Desktop ReadDesktop() {
    Desktop desktop;
    // Neither handle is to be closed: both belong to the process and its thread.
    HWINSTA station = GetProcessWindowStation();
    HDESK thread = GetThreadDesktop(GetCurrentThreadId());
    auto name = [](HANDLE object) {
        wchar_t text[256] = L"";
        DWORD needed = 0;
        return GetUserObjectInformationW(object, UOI_NAME, text, sizeof text - sizeof text[0],
                                         &needed)
                   ? Utf8(text)
                   : "?";
    };
    desktop.name = name(station) + "\\" + name(thread);
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    desktop.visible =
        station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
        (flags.dwFlags & WSF_VISIBLE);
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
        desktop.session = session;
    }
    return desktop;
}

namespace {

// Windows' own machine, as an image's machine field names it.
USHORT NativeMachine() {
    // IsWow64Process2 (Windows 10 1511 and later) tells it also for an x86 process on ARM64,
    // where GetNativeSystemInfo does not.
    using IsWow64Process2Call = BOOL(WINAPI *)(HANDLE, USHORT *, USHORT *);
    auto isWow64Process2 = reinterpret_cast<IsWow64Process2Call>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
    USHORT process = 0, native = 0;
    if (isWow64Process2 && isWow64Process2(GetCurrentProcess(), &process, &native)) {
        return native;
    }
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
        return 0x8664;
    case 12: // PROCESSOR_ARCHITECTURE_ARM64
        return 0xAA64;
    case PROCESSOR_ARCHITECTURE_ARM:
        return 0x01C4;
    default:
        return 0x014C;
    }
}

// What this process's token says: how it holds administrator rights, and whether it is
// virtualized.
void ReadTokenFacts(MachineFacts *facts) {
    HANDLE token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        UniqueHandle owned(token);
        TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
        DWORD size = 0;
        if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size)) {
            facts->fullAdministrator = type == TokenElevationTypeFull;
            facts->filteredAdministrator = type == TokenElevationTypeLimited;
        }
        DWORD virtualized = 0;
        if (ReadTokenVirtualization(token, &virtualized)) {
            facts->virtualized = virtualized != 0;
        }
    }
}

} // namespace

bool ReadTokenVirtualization(void *token, unsigned long *enabled) {
    DWORD size = 0;
    return GetTokenInformation(token, TokenVirtualizationEnabled, enabled, sizeof *enabled, &size);
}

MachineFacts ReadMachineFacts() {
    using RtlGetVersionCall = LONG(WINAPI *)(OSVERSIONINFOEXW *);
    using WineVersionCall = const char *(CDECL *)();
    const wchar_t current[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const wchar_t policies[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    MachineFacts facts;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    auto wineVersion = reinterpret_cast<WineVersionCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // RtlGetVersion tells the version as it is: GetVersionEx tells 6.2 to a program without a
    // manifest that names Windows 8.1 or later.
    if (rtlGetVersion) {
        rtlGetVersion(&version);
    }
    char text[512];
    std::snprintf(
        text, sizeof text, "%lu.%lu.%lu%s%s (%s %s, update build %s)", version.dwMajorVersion,
        version.dwMinorVersion, version.dwBuildNumber, version.szCSDVersion[0] ? " " : "",
        Utf8(version.szCSDVersion).c_str(), MachineValue(current, L"ProductName").c_str(),
        MachineValue(current, L"DisplayVersion").c_str(), MachineValue(current, L"UBR").c_str());
    facts.version = text;
    facts.wine = wineVersion ? wineVersion() : "";
#ifdef _WIN64
    facts.windows64 = true;
#else
    BOOL wow64 = FALSE; // a 32-bit process on 64-bit Windows
    facts.windows64 = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
    facts.nativeMachine = NativeMachine();
    facts.process64 = sizeof(void *) == 8;
    facts.codePage = GetACP();
    facts.oemCodePage = GetOEMCP();
    facts.leadByte81 = IsDBCSLeadByte(0x81) != 0;
    LANGID language = GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
    LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    std::snprintf(text, sizeof text, "%s (0x%04X)", Utf8(name).c_str(), language);
    facts.uiLanguage = text;
    facts.dpi = DisplayDpi();
    facts.desktop = ReadDesktop();
    facts.enableLua = MachineValue(policies, L"EnableLUA");
    facts.enableLinkedConnections = MachineValue(policies, L"EnableLinkedConnections");
    facts.enableInstallerDetection = MachineValue(policies, L"EnableInstallerDetection");
    facts.enableVirtualization = MachineValue(policies, L"EnableVirtualization");
    facts.administrator = RunsAsAdministrator();
    facts.elevated = RunsElevated();
    ReadTokenFacts(&facts);
    return facts;
}

} // namespace winsupport

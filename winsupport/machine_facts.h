// Facts about the Windows machine a program of ours runs on, told the same way by the test kit
// and the diagnosis: the version as Windows reports it without compatibility shims, 32- or
// 64-bit, the code pages and user-interface language, UAC and installer detection, elevation.
// The facts are plain numbers and texts, without <windows.h>: on Windows machine_facts.cpp reads
// them, and in the diagnosis's host tests ReadMachineFacts tells the simulated machine's
// (diagnosis/simulated_access.cpp). The other functions here are on Windows only.
#ifndef LAUNCH_WINSUPPORT_MACHINE_FACTS_H
#define LAUNCH_WINSUPPORT_MACHINE_FACTS_H

#include <cstdint>
#include <string>

namespace winsupport {

// The window station and desktop a process runs on. Only a window station with WSF_VISIBLE
// shows its windows to a person ("USEROBJECTFLAGS structure"); a service's, or a hosted CI
// runner's headless session, does not: a message box there exists and can be read by its handle,
// but nobody sees it and its picture may be blank.
struct Desktop {
    std::string name;          // "WinSta0\Default"
    std::uint32_t session = 0; // the Remote Desktop Services session (0: the services' session)
    bool visible = false;      // the window station has WSF_VISIBLE
};

Desktop ReadDesktop();

struct MachineFacts {
    std::string version;             // "10.0.19045 (Windows 10 Pro 22H2, update build 3803)"
    std::string wine;                // Wine's version under Wine, else ""
    bool windows64 = false;          // 64-bit Windows: two registry views
    std::uint16_t nativeMachine = 0; // IMAGE_FILE_MACHINE_* of Windows itself
    bool process64 = false;          // this process is 64-bit
    std::uint32_t codePage = 0, oemCodePage = 0;
    bool leadByte81 = false; // 0x81 begins a two-byte character in the ANSI code page
    std::string uiLanguage;  // "zh-CN (0x0804)"
    int dpi = 0;             // the display's scaling, 96 for 100 %
    Desktop desktop;         // where this process's windows are shown, if anywhere
    // The policy values, "(none)" when unset; uac_settings.h reads them.
    std::string enableLua, enableInstallerDetection, enableVirtualization;
    // "(none)" or the value: 1 lets elevated programs see the drives mapped in the user's session.
    std::string enableLinkedConnections;
    bool administrator = false;         // the Administrators group is in force
    bool elevated = false;              // the token is elevated (TokenElevation)
    bool filteredAdministrator = false; // an administrator's filtered token (not elevated)
    bool fullAdministrator = false;     // an administrator's elevated token under UAC
    bool virtualized = false;           // registry virtualization is on for this process
};

MachineFacts ReadMachineFacts();

// A member of the Administrators group with the group in force.
bool RunsAsAdministrator();
// Whether a token's registry virtualization is on (TokenVirtualizationEnabled,
// "TOKEN_INFORMATION_CLASS"), in *enabled; false when Windows does not tell. The token is a
// HANDLE, kept as void * so that this header needs no <windows.h>.
bool ReadTokenVirtualization(void *token, unsigned long *enabled);
// Whether the process's token is elevated.
bool RunsElevated();

// A value of HKLM's 64-bit view as text, "(none)" when it is not there.
std::string MachineValue(const wchar_t *key, const wchar_t *name);

} // namespace winsupport

#endif

// Pieces of a real Windows machine that a bare Wine start does not have, for the kit's Wine runs.
// A test tool, never shipped.
//
//   world_tool.exe as-cmd PROGRAM [ARGUMENTS...]
//       runs PROGRAM as a command prompt does: with cmd.exe's hidden variables "=::=::\" and
//       "=ExitCode=00000000" in its environment, and a drive entry of the prompt's folder; waits
//       for it and ends with its exit code
//   world_tool.exe hidden-desktop PROGRAM [ARGUMENTS...]
//       the same, but PROGRAM runs on a window station of its own that is not visible (no
//       WSF_VISIBLE), as a service or a headless CI session does: its windows exist, and nobody
//       sees them
//   world_tool.exe hold FILE RELEASE
//       makes FILE and keeps it open, shared with nobody, until the file RELEASE exists (ten
//       minutes at most), so that FILE cannot be deleted meanwhile
//   world_tool.exe end-session CLASS
//       ends the session for the process whose top-level window has this class, as Windows does
//       at a logoff: WM_QUERYENDSESSION, then WM_ENDSESSION (ENDSESSION_LOGOFF) to the window, and
//       once that returns, the process is ended outright
//   world_tool.exe dacl PATH
//       prints the owner and DACL of a file or folder as SDDL, as GetNamedSecurityInfoW reads them
//   world_tool.exe short-path PATH
//       prints the short (8.3) form of an existing path, as GetShortPathNameW makes it: the name
//       an ANSI program can be given for a folder whose long name the ANSI code page cannot hold
//   world_tool.exe --launcher ...
//       put in the kit's folder as LAUNCHCK.EXE, which the kit starts with --launcher first:
//       writes what it got from the kit to the file that the variable WORLD_TOOL_INHERITED
//       names, one line each: "handle 0x.. PATH" for every handle it holds at its start (PATH
//       the file's, "(no file)", or "(its current directory)" for the handle every process holds
//       on its own), and "privilege NAME" for every privilege enabled in its token; then ends
//       with exit code 1, having made no prediction
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

// An argument quoted for CreateProcess as the C runtime reads it back.
std::wstring Quoted(const std::wstring &argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            backslashes++;
        } else if (c == L'"') {
            out.append(backslashes + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, L'\\');
    return out + L"\"";
}

int AsCommandPrompt(int count, wchar_t **arguments, wchar_t *desktop = nullptr) {
    std::wstring line;
    for (int i = 0; i < count; i++) {
        line += (i ? L" " : L"") + Quoted(arguments[i]);
    }
    SetEnvironmentVariableW(L"=::", L"::\\");
    SetEnvironmentVariableW(L"=ExitCode", L"00000000");
    wchar_t folder[MAX_PATH];
    if (GetCurrentDirectoryW(MAX_PATH, folder) > 2 && folder[1] == L':') {
        wchar_t name[4] = {L'=', folder[0], L':', 0};
        SetEnvironmentVariableW(name, folder);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("world_tool: cannot start the program (error %lu)\n", GetLastError());
        return 120;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

// A window station made without WSF_VISIBLE, with a desktop "Default" in it.
int OnHiddenDesktop(int count, wchar_t **arguments) {
    HWINSTA station = CreateWindowStationW(L"LaunchKitHidden", 0, WINSTA_ALL_ACCESS, nullptr);
    if (!station) {
        std::printf("world_tool: cannot make a window station (error %lu)\n", GetLastError());
        return 121;
    }
    HWINSTA own = GetProcessWindowStation();
    HDESK desktop = nullptr;
    if (SetProcessWindowStation(station)) {
        desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        SetProcessWindowStation(own);
    }
    if (!desktop) {
        std::printf("world_tool: cannot make a desktop (error %lu)\n", GetLastError());
        return 121;
    }
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed);
    std::printf("world_tool: window station LaunchKitHidden, %s\n",
                (flags.dwFlags & WSF_VISIBLE) ? "visible" : "not visible");
    std::fflush(stdout);
    wchar_t name[] = L"LaunchKitHidden\\Default";
    int exitCode = AsCommandPrompt(count, arguments, name);
    CloseDesktop(desktop);
    CloseWindowStation(station);
    return exitCode;
}

int EndSession(const wchar_t *windowClass) {
    HWND window = FindWindowW(windowClass, nullptr);
    if (!window) {
        std::printf("world_tool: no window of class %ls\n", windowClass);
        return 1;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                             &answer)) {
        std::printf("world_tool: WM_QUERYENDSESSION not answered (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("world_tool: WM_QUERYENDSESSION answered %s\n", answer ? "TRUE" : "FALSE");
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                        &answer);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (process) {
        TerminateProcess(process, 0x40010004); // DBG_TERMINATE_PROCESS, as a session's end
        CloseHandle(process);
    }
    std::printf("world_tool: the session ended for process %lu\n", processId);
    return answer == 0 ? 0 : 1;
}

int Hold(const wchar_t *path, const wchar_t *release) {
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("world_tool: cannot make the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    for (int waited = 0; waited < 600 * 10; waited++) {
        if (GetFileAttributesW(release) != INVALID_FILE_ATTRIBUTES) {
            break;
        }
        Sleep(100);
    }
    CloseHandle(file);
    return 0;
}

int Dacl(const wchar_t *path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD error = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, what, nullptr, nullptr, nullptr,
                                        nullptr, &descriptor);
    wchar_t *text = nullptr;
    if (error != ERROR_SUCCESS || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                      descriptor, SDDL_REVISION_1, what, &text, nullptr)) {
        std::printf("world_tool: cannot read the security of the file (error %lu)\n",
                    error ? error : GetLastError());
        LocalFree(descriptor);
        return 1;
    }
    std::printf("%ls\n", text);
    LocalFree(text);
    LocalFree(descriptor);
    return 0;
}

int ShortPath(const wchar_t *path) {
    wchar_t shortPath[MAX_PATH];
    DWORD length = GetShortPathNameW(path, shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        std::printf("world_tool: no short path (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("%ls\n", shortPath);
    return 0;
}

int Inherited() {
    wchar_t out[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"WORLD_TOOL_INHERITED", out, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 2;
    }
    std::string text;
    char line[2200];
    wchar_t current[1024];
    DWORD currentLength = GetCurrentDirectoryW(1024, current);
    std::wstring here(current, currentLength < 1024 ? currentLength : 0);
    while (here.size() > 3 && here.back() == L'\\') {
        here.pop_back();
    }
    // Handles are multiples of 4; the kit's own were in the low thousands when it started this.
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (!GetHandleInformation(handle, &flags)) {
            continue;
        }
        wchar_t path[1024];
        DWORD size = GetFinalPathNameByHandleW(handle, path, 1024, FILE_NAME_NORMALIZED);
        std::wstring named = size > 0 && size < 1024 ? path : L"(no file)";
        if (named.rfind(L"\\\\?\\", 0) == 0 && lstrcmpiW(named.c_str() + 4, here.c_str()) == 0) {
            named = L"(its current directory)";
        }
        std::snprintf(line, sizeof line, "handle 0x%lx %ls\n", static_cast<unsigned long>(value),
                      named.c_str());
        text += line;
    }
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
        std::string buffer(size, '\0');
        auto *privileges = reinterpret_cast<TOKEN_PRIVILEGES *>(buffer.data());
        if (size && GetTokenInformation(token, TokenPrivileges, privileges, size, &size)) {
            for (DWORD i = 0; i < privileges->PrivilegeCount; i++) {
                LUID_AND_ATTRIBUTES &p = privileges->Privileges[i];
                wchar_t name[128];
                DWORD chars = 128;
                if ((p.Attributes & SE_PRIVILEGE_ENABLED) &&
                    LookupPrivilegeNameW(nullptr, &p.Luid, name, &chars)) {
                    std::snprintf(line, sizeof line, "privilege %ls\n", name);
                    text += line;
                }
            }
        }
        CloseHandle(token);
    }
    FILE *file = _wfopen(out, L"wbN");
    if (!file) {
        return 2;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return 1;
}

} // namespace

int main() {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments && count >= 3 && std::wstring(arguments[1]) == L"as-cmd") {
        return AsCommandPrompt(count - 2, arguments + 2);
    }
    if (arguments && count >= 3 && std::wstring(arguments[1]) == L"hidden-desktop") {
        return OnHiddenDesktop(count - 2, arguments + 2);
    }
    if (arguments && count == 4 && std::wstring(arguments[1]) == L"hold") {
        return Hold(arguments[2], arguments[3]);
    }
    if (arguments && count == 3 && std::wstring(arguments[1]) == L"end-session") {
        return EndSession(arguments[2]);
    }
    if (arguments && count == 3 && std::wstring(arguments[1]) == L"dacl") {
        return Dacl(arguments[2]);
    }
    if (arguments && count == 3 && std::wstring(arguments[1]) == L"short-path") {
        return ShortPath(arguments[2]);
    }
    if (arguments && count >= 2 && std::wstring(arguments[1]) == L"--launcher") {
        return Inherited();
    }
    std::printf("usage: world_tool.exe as-cmd|hidden-desktop PROGRAM [ARGUMENTS...] | hold FILE "
                "RELEASE | end-session CLASS | dacl PATH | short-path PATH\n");
    return 2;
}

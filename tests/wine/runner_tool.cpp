// A hosted Windows runner's way of running a step, and Windows' certutil, for the Wine run of
// scripts/windows-check.cmd. A test tool, never shipped.
//
//   runner_tool.exe step WORKSPACE STEPFILE [FOLDER]
//       runs STEPFILE, a step already written as the runner writes it ("@echo off", then the
//       step's lines, CRLF), as the runner runs a "shell: cmd" step: "chcp 65001" first, then
//       %ComSpec% /D /E:ON /V:OFF /S /C "CALL "STEPFILE"" with WORKSPACE as its current folder;
//       FOLDER, when given, stands first on the step's PATH. Ends with the step's exit code.
//   certutil.exe -hashfile FILE SHA256
//       this program copied under the name certutil.exe: prints what Windows' certutil prints for
//       that command, a header line, the hash in lower-case hex and the closing line, and ends
//       with 0; a file it cannot read is certutil's failure line and exit code 2.
#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The exit code of a program started with this exact command line, or -1 when it cannot start.
long RunAndWait(std::wstring command, const wchar_t *folder) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                        &startup, &process)) {
        fwprintf(stderr, L"runner_tool: cannot start %ls: error %lu\n", command.c_str(),
                 GetLastError());
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

int Step(int count, wchar_t **arguments) {
    if (count < 4) {
        fwprintf(stderr, L"usage: runner_tool.exe step WORKSPACE STEPFILE [FOLDER]\n");
        return 2;
    }
    const wchar_t *workspace = arguments[2];
    const std::wstring step = arguments[3];
    wchar_t comspec[MAX_PATH];
    if (!GetEnvironmentVariableW(L"ComSpec", comspec, MAX_PATH)) {
        fwprintf(stderr, L"runner_tool: no ComSpec in the environment\n");
        return 2;
    }
    if (count > 4) {
        std::wstring path = arguments[4];
        wchar_t old[32767];
        if (GetEnvironmentVariableW(L"PATH", old, 32767)) {
            path += L";";
            path += old;
        }
        SetEnvironmentVariableW(L"PATH", path.c_str());
    }
    // The runner sets the console's code page once, before the job's steps (chcp.com on
    // Windows, a command of cmd.exe's own under Wine: through cmd, both are found).
    RunAndWait(std::wstring(L"\"") + comspec + L"\" /D /C chcp 65001", workspace);
    return static_cast<int>(RunAndWait(std::wstring(L"\"") + comspec +
                                           L"\" /D /E:ON /V:OFF /S /C \"CALL \"" + step + L"\"\"",
                                       workspace));
}

// The SHA-256 of a file's bytes, through Windows' own provider; empty when it cannot be read.
std::vector<unsigned char> Sha256(const wchar_t *path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::vector<unsigned char> digest(32);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    unsigned char buffer[65536];
    DWORD got = 0;
    while (ok && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        ok = BCryptHashData(hash, buffer, got, 0) == 0;
    }
    ok = ok && BCryptFinishHash(hash, digest.data(), 32, 0) == 0;
    if (hash) {
        BCryptDestroyHash(hash);
    }
    if (algorithm) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    CloseHandle(file);
    return ok ? digest : std::vector<unsigned char>{};
}

int Certutil(int count, wchar_t **arguments) {
    if (count != 4 || lstrcmpiW(arguments[1], L"-hashfile") || lstrcmpiW(arguments[3], L"SHA256")) {
        wprintf(L"CertUtil: this stand-in knows only -hashfile FILE SHA256\n");
        return 2;
    }
    std::vector<unsigned char> digest = Sha256(arguments[2]);
    if (digest.empty()) {
        wprintf(L"CertUtil: -hashfile command FAILED: 0x80070002 (WIN32: 2 ERROR_FILE_NOT_FOUND)\n");
        wprintf(L"CertUtil: The system cannot find the file specified.\n");
        return 2;
    }
    wprintf(L"SHA256 hash of %ls:\n", arguments[2]);
    for (unsigned char byte : digest) {
        wprintf(L"%02x", byte);
    }
    wprintf(L"\nCertUtil: -hashfile command completed successfully.\n");
    return 0;
}

} // namespace

int wmain(int count, wchar_t **arguments) {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const wchar_t *name = self + length;
    while (name > self && name[-1] != L'\\' && name[-1] != L'/') {
        name--;
    }
    if (!lstrcmpiW(name, L"certutil.exe")) {
        return Certutil(count, arguments);
    }
    if (count >= 2 && !lstrcmpW(arguments[1], L"step")) {
        return Step(count, arguments);
    }
    fwprintf(stderr, L"usage: runner_tool.exe step WORKSPACE STEPFILE [FOLDER], or as certutil.exe\n");
    return 2;
}

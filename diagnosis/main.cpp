// LAUNCHCK.EXE: tells a user or a support person what LAUNCH.EXE would do on this machine and
// why, by running the launcher's own decision through the seam (seam.h): it changes nothing and
// starts nothing unless --try asks for the start request. A 32-bit program without a manifest,
// like LAUNCH.EXE, so that Windows gives it the same registry view and virtualization.
#include "arguments.h"
#include "diagnosis.h"
#include "launcher.h"

#include "files.h"
#include "console.h"

#include <windows.h>

#include <cstdio>

namespace {

// LAUNCHCK's own path, as UTF-8: through the W function, so that a folder named outside the
// ANSI code page is found.
std::string ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return winsupport::Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

// ERROR_SUCCESS, or Windows' error of the call that failed, read at once. The path is UTF-8.
DWORD WriteReport(const std::string &path, const std::string &text) {
    return winsupport::WriteWholeFile(winsupport::FromUtf8(path), text);
}

void Show(const std::string &text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        winsupport::Tell("%s", text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// Started from Explorer, LAUNCHCK has a console of its own, which closes when it ends.
bool OwnConsole() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

int Run() {
    LeadByteTable leadBytes = {};
    LoadLeadByteTable(&leadBytes);
    diag::Arguments arguments =
        diag::ReadArguments(FindArgumentTail(GetCommandLineA(), &leadBytes), leadBytes);
    if (!arguments.error.empty()) {
        winsupport::Tell("LAUNCHCK: %s", arguments.error.c_str());
        return 2;
    }
    if (arguments.help) {
        winsupport::Tell("%s", diag::Usage);
        return 0;
    }
    if (arguments.version) {
        winsupport::Tell("LAUNCHCK %s", LAUNCH_VERSION);
        return 0;
    }
    std::string self = ModulePath();
    std::string folder = self.substr(0, self.find_last_of('\\'));
    diag::Request request;
    // Its arguments are read as the launcher's ANSI bytes; its own paths are UTF-8.
    request.launcher = arguments.launcher.empty() ? folder + "\\LAUNCH.EXE"
                                                  : diag::FromLauncher(arguments.launcher);
    request.startIn = diag::FromLauncher(arguments.startIn);
    request.commandLine = arguments.commandLine;
    request.tail = arguments.tail;
    request.startForReal = arguments.startForReal;
    // Taken now: the decision changes the current directory.
    std::string report =
        diag::FullPath(arguments.report.empty() ? folder + "\\launchck-report.txt"
                                                : diag::FromLauncher(arguments.report));

    diag::Diagnosis diagnosis = diag::Diagnose(request);
    if (!diagnosis.inputError.empty()) {
        winsupport::Tell("LAUNCHCK: %s", diagnosis.inputError.c_str());
        return 2;
    }
    std::string text = diag::ReportText(diagnosis);
    Show(text);
    DWORD error = WriteReport(report, text);
    if (error == ERROR_SUCCESS) {
        winsupport::Tell("%s", "");
        winsupport::Tell(
            "This report is in %s%s", diag::Shown(report).c_str(),
            diagnosis.machine.virtualized
                ? " (in a folder only administrators may write, such as Program Files, "
                  "Windows keeps it for this user below %LOCALAPPDATA%\\VirtualStore)"
                : "");
    } else {
        winsupport::Tell("LAUNCHCK: the report could not be written to %s: %s",
                         diag::Shown(report).c_str(), diag::ErrorText(error).c_str());
    }
    return diag::ExitCode(diagnosis);
}

} // namespace

int main() {
    bool pause = OwnConsole();
    int code = Run();
    if (pause) {
        winsupport::Tell("Press Enter to close this window.");
        std::getchar();
    }
    return code;
}

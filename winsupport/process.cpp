// Programs started, tried again; see process.h.
#include "process.h"

#include <vector>

namespace winsupport {

bool WorthAnotherTry(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_INTERNAL_ERROR;
}

StartedProcess StartProcess(const StartRequest &request) {
    StartedProcess started;
    STARTUPINFOA plain{};
    plain.cb = sizeof plain;
    // A caller's STARTUPINFOA is used as given, so any attribute list it carries reaches
    // CreateProcessA.
    STARTUPINFOA *startup = request.startup ? request.startup : &plain;
    ULONGLONG from = GetTickCount64();
    for (;;) {
        // CreateProcessA may write into the command line, so each try gets a fresh copy.
        std::vector<char> line(request.commandLine.begin(), request.commandLine.end());
        line.push_back('\0');
        PROCESS_INFORMATION process{};
        if (CreateProcessA(request.program, line.data(), nullptr, nullptr,
                           request.inheritHandles ? TRUE : FALSE, request.flags, nullptr,
                           request.folder, startup, &process)) {
            // This holds the error of the try before, or 0 (ERROR_SUCCESS) when the first try
            // succeeded.
            started.retried = started.error;
            started.error = ERROR_SUCCESS;
            started.id = process.dwProcessId;
            // The handles now belong to StartedProcess and are closed when it goes.
            started.process.reset(process.hProcess);
            started.thread.reset(process.hThread);
            return started;
        }
        started.error = GetLastError();
        // The checks come only after a failure, so at least one try is always made. With retryMs 0
        // the elapsed time is always >= 0, so there is exactly one try.
        if (!WorthAnotherTry(started.error) || GetTickCount64() - from >= request.retryMs ||
            (request.stopping && request.stopping())) {
            return started;
        }
        // Tries are half a second apart, so a retryMs of 2000 allows about five tries.
        Sleep(500);
    }
}

} // namespace winsupport

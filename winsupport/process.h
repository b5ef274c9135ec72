// Programs started by the kit and LAUNCHCK: CreateProcessA, tried again for a while when Windows
// gives an error that may pass.
#ifndef LAUNCH_WINSUPPORT_PROCESS_H
#define LAUNCH_WINSUPPORT_PROCESS_H

#include "owners.h"

#include <windows.h>

#include <string>

namespace winsupport {

struct StartRequest {
    const char *program = nullptr;   // nullptr: the command line's first word, as WinExec does
    std::string commandLine;         // exactly as the program receives it
    const char *folder = nullptr;    // nullptr: this process's current directory
    STARTUPINFOA *startup = nullptr; // nullptr: a plain one; else with its cb set
    DWORD flags = 0;                 // EXTENDED_STARTUPINFO_PRESENT with an attribute list
    bool inheritHandles = false;     // only with PROC_THREAD_ATTRIBUTE_HANDLE_LIST
    // How long to try again after an error that may pass, by the clock; 0 tries once.
    DWORD retryMs = 0;
    bool (*stopping)() = nullptr; // when given and true, no more tries
};

struct StartedProcess {
    DWORD error = ERROR_SUCCESS; // of the last try; ERROR_SUCCESS when it started
    DWORD retried = 0;           // an error that a later try overcame, or 0
    DWORD id = 0;
    UniqueHandle process, thread;
};

// A start that may succeed when tried again: a file just copied may still be held by an
// antivirus scan (a sharing violation), and Wine, under load, now and then fails a start with
// ERROR_INTERNAL_ERROR when the new process ends before it reports that it started.
bool WorthAnotherTry(DWORD error);

// Starts the program, a try every half second while the error is WorthAnotherTry's and retryMs
// has not passed.
StartedProcess StartProcess(const StartRequest &request);

} // namespace winsupport

#endif

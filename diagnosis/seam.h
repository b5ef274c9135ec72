// What the launcher's decision did when the diagnosis ran it: the functions that the seam in
// platform/windows_services.h redirects WinExec, MessageBoxA and SetEnvironmentVariableA to
// record it here instead of acting on it; and what the seam passes on to the machine, each
// machine's own (windows_access.cpp, simulated_access.cpp).
#ifndef LAUNCH_DIAGNOSIS_SEAM_H
#define LAUNCH_DIAGNOSIS_SEAM_H

#include "windows_services.h"

#include <optional>
#include <string>
#include <vector>

namespace diag {

// A start made for real (--try): what WinExec does, through CreateProcess so that Windows' own
// error comes back, and a wait of a few seconds for the program to end.
struct TriedStart {
    std::string program; // the file that started, when it did
    DWORD error = 0;     // CreateProcess's error when Windows refused the start
    bool started = false;
    std::optional<DWORD> exitCode; // when the program ended within the wait
    UINT WinExecResult() const;    // what WinExec returns for it: above 31 when it started
};
constexpr DWORD TriedStartWaitMs = 3000;

// What the seam passes on: the start for --try, and SetEnvironmentVariableA.
TriedStart StartForReal(const char *commandLine, UINT show);
BOOL SetVariableForReal(const char *name, const char *value);

struct StartSeen {
    std::string commandLine; // as the launcher passed it to WinExec
    UINT show = 0;
    std::string currentDirectory;    // the launcher's at that moment: the program's
    std::optional<TriedStart> tried; // when the start was made for real (--try)
};

struct BoxSeen {
    std::string text, caption;
    UINT style = 0;
};

struct EntrySeen {
    std::string name, value;
    bool set = false; // Windows took it
};

struct Recording {
    bool startForReal = false; // --try: the start request is made, exactly as the launcher would
    std::optional<StartSeen> start;
    std::optional<BoxSeen> box;
    std::vector<EntrySeen> entries;
};

// Forgets what was recorded; startForReal as given.
void StartRecording(bool startForReal);
const Recording &Recorded();

} // namespace diag

#endif

// What the launcher's decision did when the diagnosis ran it: the functions that the seam in
// platform/windows_services.h redirects WinExec, MessageBoxA and SetEnvironmentVariableA to
// record it here instead of acting on it.
#ifndef LAUNCH_DIAGNOSIS_SEAM_H
#define LAUNCH_DIAGNOSIS_SEAM_H

#include "machine_access.h"
#include "windows_services.h"

#include <optional>
#include <string>
#include <vector>

namespace diag {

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

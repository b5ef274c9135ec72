// The functions the seam redirects the launcher's actions to. This file is built with the seam's
// declarations in view, so that the compiler holds them to the same signatures.
#define LAUNCH_DIAGNOSIS
#include "seam.h"

#include "machine_access.h"

namespace diag {
namespace {

Recording TheRecording;

} // namespace

void StartRecording(bool startForReal) {
    TheRecording = Recording();
    TheRecording.startForReal = startForReal;
}

const Recording &Recorded() {
    return TheRecording;
}

// "WinExec function" documents as failures only 0, ERROR_BAD_FORMAT, ERROR_FILE_NOT_FOUND and
// ERROR_PATH_NOT_FOUND; any other refusal is given as ERROR_BAD_FORMAT here, as Wine's WinExec
// returns it (what Windows returns then is not documented).
UINT TriedStart::WinExecResult() const {
    if (started) {
        return 33;
    }
    return error == ERROR_FILE_NOT_FOUND || error == 3 ? error : 11;
}

} // namespace diag

UINT WINAPI DiagnosisWinExec(LPCSTR commandLine, UINT show) {
    diag::StartSeen start{commandLine ? commandLine : "", show, diag::CurrentFolder(), {}};
    if (diag::TheRecording.startForReal) {
        start.tried = diag::StartForReal(commandLine, show);
    }
    diag::TheRecording.start = start;
    // What a successful WinExec returns; the launcher does not look at it.
    return start.tried ? start.tried->WinExecResult() : 33;
}

int WINAPI DiagnosisMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    diag::TheRecording.box = diag::BoxSeen{text ? text : "", caption ? caption : "", type};
    return 1; // IDOK, as when the user closes the box
}

BOOL WINAPI DiagnosisSetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    // Passed on, so that the diagnosis fails where the launcher would, and so that a start made
    // for real (--try) inherits the entry as the launcher's program does.
    BOOL set = diag::SetVariableForReal(name, value);
    diag::TheRecording.entries.push_back(
        diag::EntrySeen{name ? name : "", value ? value : "", set != 0});
    return set;
}

// A stand-in QUARLO.EXE whose imports a healthy product may have (tests/wine/tried.sh): Sleep
// taken through an API set (api-ms-win-core-synch-l1-1-0.dll, "Windows API sets"), and
// QUARLOAUX.DLL loaded only when first called (a delay-loaded DLL), which it calls only when the
// DLL is there. Without it, it stays 8 s, longer than LAUNCHCK's wait, and ends. GNU ld writes
// the delay-load descriptors but leaves the Delay Import directory entry empty; the helper in
// libdelayimp needs no more. Its broken twin, built with CALLS_AUX, calls QUARLOAUX.DLL whether
// it is there or not: where it is not, the call fails at once with an exception (the helper
// raises 0xC06D007E, "Error handling and notification", as mingw-w64's does for x86_64 under Wine;
// for i686 under Wine it jumps to address 0 instead), and the program's own crash handler
// (crash_handler.h) ends it with the exception's code. A test tool, never shipped.
#include "crash_handler.h"

extern "C" __declspec(dllimport) int QuarloAuxAnswer();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef CALLS_AUX
    EndCrashesWithTheirCode();
    return QuarloAuxAnswer() == 42 ? 0 : 1;
#endif
    if (GetFileAttributesW(L"QUARLOAUX.DLL") != INVALID_FILE_ATTRIBUTES) {
        return QuarloAuxAnswer() == 42 ? 0 : 1;
    }
    Sleep(8000);
    return 0;
}

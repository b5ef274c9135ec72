// A stand-in QUARLO.EXE whose imports a healthy product may have (tests/wine/tried.sh): Sleep
// taken through an API set (api-ms-win-core-synch-l1-1-0.dll, "Windows API sets"), and
// QUARLOAUX.DLL loaded only when first called (a delay-loaded DLL), which it calls only when the
// DLL is there. Without it, it stays 8 s, longer than LAUNCHCK's wait, and ends. GNU ld writes
// the delay-load descriptors but leaves the Delay Import directory entry empty; the helper in
// libdelayimp needs no more. A test tool, never shipped.
#include <windows.h>

extern "C" __declspec(dllimport) int QuarloAuxAnswer();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (GetFileAttributesW(L"QUARLOAUX.DLL") != INVALID_FILE_ATTRIBUTES) {
        return QuarloAuxAnswer() == 42 ? 0 : 1;
    }
    Sleep(8000);
    return 0;
}

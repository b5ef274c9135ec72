// A stand-in QUARLO.EXE that imports QUARLOCORE.DLL (tests/wine/tried.sh): without the DLL
// beside it, Windows' loader does not start it. With it, it stays 8 s, longer than LAUNCHCK's
// wait, and ends. A test tool, never shipped.
#include <windows.h>

extern "C" __declspec(dllimport) int QuarloCoreAnswer();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Sleep(8000);
    return QuarloCoreAnswer() == 42 ? 0 : 1;
}

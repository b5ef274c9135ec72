// A stand-in QUARLO.EXE that imports one DLL of the product's (tests/wine/tried.sh):
// QUARLOCORE.DLL, or built with ANSWER=QuarloMidAnswer, QUARLOMID.DLL. Where Windows' loader does
// not find the DLL, it does not start the program. With it, the program stays 8 s, longer than
// LAUNCHCK's wait, and ends. A test tool, never shipped.
#include <windows.h>

#ifndef ANSWER
#define ANSWER QuarloCoreAnswer
#endif

extern "C" __declspec(dllimport) int ANSWER();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Sleep(8000);
    return ANSWER() == 42 ? 0 : 1;
}

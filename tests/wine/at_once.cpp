// A stand-in QUARLO.EXE that ends at once (tests/wine/tried.sh): with 0, as a program does that
// hands its work to a copy already running or starts another; built with CRASH, by an access
// violation that nothing handles, without the error box a crash would show. A test tool, never
// shipped.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef CRASH
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
    return 0;
}

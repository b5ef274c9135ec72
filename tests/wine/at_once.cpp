// A stand-in QUARLO.EXE that ends at once (tests/wine/tried.sh): with 0, as a program does that
// hands its work to a copy already running or starts another; built with CRASH, by an access
// violation that nothing handles. Its top-level exception filter ends it there, with the
// exception's code as its exit code ("SetUnhandledExceptionFilter function":
// EXCEPTION_EXECUTE_HANDLER), as a program's own crash handler does: no error box and no
// debugger, which under Wine would start winedbg and could keep it running past LAUNCHCK's wait
// on a busy machine. A test tool, never shipped.
#include <windows.h>

#ifdef CRASH
static LONG WINAPI EndHere(EXCEPTION_POINTERS *) {
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef CRASH
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndHere);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
    return 0;
}

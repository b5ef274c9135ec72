// A stand-in QUARLO.EXE that ends at once (tests/wine/tried.sh): with 0, as a program does that
// hands its work to a copy already running or starts another; built with CRASH, by an access
// violation that nothing but its own crash handler (crash_handler.h) handles, which ends it with
// the exception's code. A test tool, never shipped.
#include "crash_handler.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef CRASH
    EndCrashesWithTheirCode();
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
    return 0;
}

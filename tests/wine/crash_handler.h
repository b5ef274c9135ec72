// The crash handler of the stand-ins that end at once by an exception (tests/wine/tried.sh): the
// program's top-level exception filter ends it with the exception's code as its exit code
// ("SetUnhandledExceptionFilter function": EXCEPTION_EXECUTE_HANDLER), as a program's own crash
// handler does: no error box and no debugger, which under Wine would start winedbg and could keep
// it running past LAUNCHCK's wait on a busy machine. Test tools, never shipped.
#ifndef LAUNCH_TESTS_WINE_CRASH_HANDLER_H
#define LAUNCH_TESTS_WINE_CRASH_HANDLER_H

#include <windows.h>

inline LONG WINAPI EndWithTheExceptionsCode(EXCEPTION_POINTERS *) {
    return EXCEPTION_EXECUTE_HANDLER;
}

inline void EndCrashesWithTheirCode() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithTheExceptionsCode);
}

#endif

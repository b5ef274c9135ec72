// The Windows text conversions and the thread's last error, as the simulated machine gives them to
// the Windows library's converters (winsupport/convert.cpp) in the host tests. Declared from what
// those converters need, as "MultiByteToWideChar function" and "WideCharToMultiByte function"
// describe them; wide texts are wchar_t strings of UTF-16 code units.
#ifndef LAUNCH_SIMULATED_TEXT_API_H
#define LAUNCH_SIMULATED_TEXT_API_H

#include "windows_services.h"

extern "C" {
#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x08u
#define WC_ERR_INVALID_CHARS 0x80u
#define WC_NO_BEST_FIT_CHARS 0x400u
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, wchar_t *out,
                               int capacity);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t *text, int units,
                               LPSTR out, int capacity, LPCSTR defaultChar, BOOL *usedDefault);
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);
} // extern "C"

#endif

// Windows' error text; see text.h. The converters are in convert.cpp.
#include "text.h"

#include <windows.h>

#include <cstdio>

namespace winsupport {

std::string ErrorText(unsigned long error) {
    wchar_t *text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    for (auto &c : message) {
        if (c == L'\r' || c == L'\n') {
            c = L' ';
        }
    }
    // Left unfilled, an insert would read as itself: "%1 is not a valid Win32 application" is
    // said of the file the call was given.
    for (size_t at; (at = message.find(L"%1")) != std::wstring::npos;) {
        message.replace(at, 2, L"the file");
    }
    std::string out = "error " + std::to_string(error);
    if (!message.empty()) {
        out += " (" + Utf8(message) + ")";
    }
    return out;
}

} // namespace winsupport

// Text in the encodings Windows uses, and Windows' error text; see text.h.
#include "text.h"

#include <windows.h>

#include <cstdio>

namespace kit {

std::string Utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(std::string_view ansi) {
    if (ansi.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), size);
    return out;
}

std::string Ansi(std::wstring_view wide, bool *exact) {
    BOOL defaulted = FALSE;
    if (exact) {
        *exact = true;
    }
    if (wide.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                   static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data(), size, nullptr, &defaulted);
    if (exact && defaulted) {
        *exact = false;
    }
    return out;
}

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

std::wstring FromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

} // namespace kit

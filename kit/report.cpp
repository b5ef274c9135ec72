// The kit's console and report; see report.h.
#include "report.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace kit {

namespace {

FILE *Report;

std::string Format(const char *format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, arguments);
    return out + "\n";
}

// Texts are UTF-8: a console shows them through the wide entry point, whatever its code page; a
// redirected output gets the bytes.
void WriteConsoleLine(const std::string &line) {
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) {
        int size =
            MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                            size);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

void WriteReport(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), Report);
    std::fflush(Report);
}

} // namespace

bool OpenReport(const std::wstring &path) {
    Report = _wfopen(path.c_str(), L"wbN"); // N: no program the kit starts inherits it
    if (Report) {
        std::fputs("\xEF\xBB\xBF", Report); // UTF-8, for editors that would guess otherwise
    }
    return Report != nullptr;
}

void CloseReport() {
    if (Report) {
        std::fclose(Report);
        Report = nullptr;
    }
}

void Say(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line = Format(format, arguments);
    va_end(arguments);
    WriteConsoleLine(line);
    if (Report) {
        WriteReport(line);
    }
}

void Note(const char *format, ...) {
    if (!Report) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    WriteReport(Format(format, arguments));
    va_end(arguments);
}

void Tell(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteConsoleLine(Format(format, arguments));
    va_end(arguments);
}

std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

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
    std::string out = "error " + std::to_string(error);
    if (!message.empty()) {
        out += " (" + Utf8(message) + ")";
    }
    return out;
}

} // namespace kit

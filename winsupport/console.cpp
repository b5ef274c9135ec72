// The console and the report; see console.h.
#include "console.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace winsupport {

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
        std::wstring wide = FromUtf8(line);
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

} // namespace winsupport

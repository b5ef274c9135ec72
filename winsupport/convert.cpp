// The text converters of text.h, one for each pair of encodings. The same source runs on Windows
// and, in the host tests, on the simulated machine, which converts as Windows documents it.
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "text_api.h"
#endif

namespace winsupport {

std::string Utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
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

std::wstring Wide(std::string_view ansi) {
    if (ansi.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), size);
    return out;
}

// With no flags and no default character asked for: that is how the ANSI functions convert, and
// the one call every ANSI code page takes, UTF-8 (65001) too, for which "WideCharToMultiByte
// function" refuses WC_NO_BEST_FIT_CHARS and a default character. Whether a best-fit or default
// character was used shows in the way back instead.
std::string Ansi(std::wstring_view wide, bool *exact) {
    if (exact) {
        *exact = true;
    }
    if (wide.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    if (exact) {
        *exact = size > 0 && Wide(out) == wide;
    }
    return out;
}

} // namespace winsupport

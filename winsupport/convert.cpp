// The text converters of text.h, one for each pair of encodings. The same source runs on Windows
// and, in the host tests, on the simulated machine, which converts as Windows documents it.
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "text_api.h"
#endif

namespace winsupport {

namespace {

// A text of a code page (CP_UTF8, or CP_ACP: the ANSI code page) as UTF-16, and back, with no
// flags and no default character asked for: how the ANSI functions convert, and the one call that
// every code page takes, UTF-8 (65001) too, for which "WideCharToMultiByte function" refuses
// WC_NO_BEST_FIT_CHARS and a default character.
std::wstring ToWide(UINT codePage, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string FromWide(UINT codePage, std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

} // namespace

std::string Utf8(std::wstring_view text) {
    return FromWide(CP_UTF8, text);
}

std::wstring FromUtf8(std::string_view text) {
    return ToWide(CP_UTF8, text);
}

std::wstring Wide(std::string_view ansi) {
    return ToWide(CP_ACP, ansi);
}

// Whether a best-fit or default character was used shows in the way back.
std::string Ansi(std::wstring_view wide, bool *exact) {
    std::string out = FromWide(CP_ACP, wide);
    if (exact) {
        *exact = wide.empty() || (!out.empty() && Wide(out) == wide);
    }
    return out;
}

} // namespace winsupport

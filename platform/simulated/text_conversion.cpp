// Text conversions between UTF-16 and the machine's ANSI code page or UTF-8, as
// "MultiByteToWideChar function" and "WideCharToMultiByte function" describe them, for the code
// pages the tests use: UTF-8 (65001), which may also be the ANSI code page ("Use UTF-8 code pages
// in Windows apps"), and single-byte pages, modelled as ISO 8859-1 (code page 1252 agrees with it
// outside 0x80-0x9F), in which a character above U+00FF has no form and becomes the default '?'.
// Windows' best-fit tables are not modelled. For UTF-8, WideCharToMultiByte takes no flag but
// WC_ERR_INVALID_CHARS (ERROR_INVALID_FLAGS otherwise) and neither a default character nor the
// flag saying it was used (ERROR_INVALID_PARAMETER), as the page says; so it is refused here too
// where CP_ACP names 65001.
#include "machine.h"
#include "text_api.h"

#include <string>

namespace {

thread_local DWORD LastError = 0;

bool Utf8(UINT codePage) {
    return codePage == CP_UTF8 || (codePage == CP_ACP && sim::M().codePage == CP_UTF8);
}

bool SingleByte(UINT codePage) {
    UINT page = codePage == CP_ACP ? sim::M().codePage : codePage;
    auto info = sim::M().codePageInfo.find(page);
    return page != CP_UTF8 &&
           (info == sim::M().codePageInfo.end() || info->second.MaxCharSize == 1);
}

// Copies what was made into out, or tells the size it needs: Windows' rule for both functions.
template <typename Text, typename Unit> int Deliver(const Text &made, Unit *out, int capacity) {
    if (capacity == 0) {
        return static_cast<int>(made.size());
    }
    if (made.size() > static_cast<std::size_t>(capacity)) {
        LastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    for (std::size_t i = 0; i < made.size(); i++) {
        out[i] = made[i];
    }
    return static_cast<int>(made.size());
}

void AppendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

extern "C" {

DWORD WINAPI GetLastError() {
    return LastError;
}

void WINAPI SetLastError(DWORD error) {
    LastError = error;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, wchar_t *out,
                               int capacity) {
    if (sim::Called("MultiByteToWideChar") || text == nullptr || bytes < 0 || capacity < 0 ||
        (!Utf8(codePage) && !SingleByte(codePage))) {
        LastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    std::u16string made;
    auto at = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < bytes;) {
        char32_t c = at[i];
        int length = 1;
        if (Utf8(codePage) && c >= 0x80) {
            length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            c &= length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F;
            for (int k = 1; k < length; k++) {
                if (i + k >= bytes || (at[i + k] & 0xC0) != 0x80) {
                    length = 0;
                    break;
                }
                c = (c << 6) | (at[i + k] & 0x3F);
            }
            if (length == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
                if (flags & MB_ERR_INVALID_CHARS) {
                    LastError = ERROR_NO_UNICODE_TRANSLATION;
                    return 0;
                }
                c = 0xFFFD;
                length = 1;
            }
        }
        if (c >= 0x10000) {
            made += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            made += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            made += static_cast<char16_t>(c);
        }
        i += length;
    }
    return Deliver(made, out, capacity);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t *text, int units,
                               LPSTR out, int capacity, LPCSTR defaultChar, BOOL *usedDefault) {
    if (sim::Called("WideCharToMultiByte") || text == nullptr || units < 0 || capacity < 0 ||
        (!Utf8(codePage) && !SingleByte(codePage))) {
        LastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    std::string made;
    if (Utf8(codePage)) {
        if (flags & ~WC_ERR_INVALID_CHARS) {
            LastError = ERROR_INVALID_FLAGS;
            return 0;
        }
        if (defaultChar || usedDefault) {
            LastError = ERROR_INVALID_PARAMETER;
            return 0;
        }
        for (int i = 0; i < units; i++) {
            auto c = static_cast<char32_t>(text[i]);
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
            } else if (c >= 0xD800 && c < 0xE000) {
                if (flags & WC_ERR_INVALID_CHARS) {
                    LastError = ERROR_NO_UNICODE_TRANSLATION;
                    return 0;
                }
                c = 0xFFFD; // a lone surrogate
            }
            AppendUtf8(made, c);
        }
        return Deliver(made, out, capacity);
    }
    if (flags & ~WC_NO_BEST_FIT_CHARS) {
        LastError = ERROR_INVALID_FLAGS;
        return 0;
    }
    bool defaulted = false;
    for (int i = 0; i < units; i++) {
        if (static_cast<char32_t>(text[i]) > 0xFF) {
            made += defaultChar ? *defaultChar : '?';
            defaulted = true;
        } else {
            made += static_cast<char>(text[i]);
        }
    }
    if (usedDefault) {
        *usedDefault = defaulted;
    }
    return Deliver(made, out, capacity);
}

} // extern "C"

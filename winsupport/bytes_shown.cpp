// Bytes shown as text; see bytes_shown.h.
#include "bytes_shown.h"

namespace winsupport {

std::string HexBytes(const void *bytes, std::size_t size, std::string_view between) {
    static const char digits[] = "0123456789abcdef";
    const auto *b = static_cast<const unsigned char *>(bytes);
    std::string out;
    // Two digits and one separator per byte reserves one separator more than needed: 3 bytes with
    // " " reserve 9 and use 8.
    out.reserve(size * (2 + between.size()));
    for (std::size_t i = 0; i < size; i++) {
        // The separator goes before every byte but the first, so none trails.
        if (i > 0) {
            out += between;
        }
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

std::string Printable(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // A line feed is escaped before the range test, which would otherwise give \x0A.
        if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace winsupport

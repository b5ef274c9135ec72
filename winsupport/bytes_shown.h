// Bytes shown as text, one way for the kit's files, its report and LAUNCHCK's. Pure, so that the
// host tests use it too.
#ifndef LAUNCH_WINSUPPORT_BYTES_SHOWN_H
#define LAUNCH_WINSUPPORT_BYTES_SHOWN_H

#include <cstddef>
#include <string>
#include <string_view>

namespace winsupport {

// Two lowercase hex digits a byte, between after each pair but the last: "4a00ff", "4a 00 ff".
std::string HexBytes(const void *bytes, std::size_t size, std::string_view between = "");
// Line feeds as \n and every byte outside printable ASCII as \xNN, so that a report reads the
// same on every code page.
std::string Printable(std::string_view text);

} // namespace winsupport

#endif

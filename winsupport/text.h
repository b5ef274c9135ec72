// Text in the encodings Windows uses, one converter for each pair, and Windows' own text for an
// error number: for the kit and LAUNCHCK alike. Bytes shown as text come with it (bytes_shown.h).
#ifndef LAUNCH_WINSUPPORT_TEXT_H
#define LAUNCH_WINSUPPORT_TEXT_H

#include "bytes_shown.h"

#include <string>
#include <string_view>

namespace winsupport {

// A wide text (a path of the kit's own, which may lie outside the ANSI code page) as UTF-8, and
// UTF-8 as a wide text.
std::string Utf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view utf8);
// An ANSI text (bytes of the ANSI code page, as the launcher sees its paths) as UTF-16, and a
// UTF-16 text as ANSI as the ANSI functions give it (a character the code page lacks becomes its
// nearest one or '?'); *exact is true only when the ANSI text converts back to the same UTF-16,
// so that an ANSI program that reads it names the same file. Right under every ANSI code page,
// UTF-8 (65001) included.
std::wstring Wide(std::string_view ansi);
std::string Ansi(std::wstring_view wide, bool *exact = nullptr);
// Windows' own text for an error number, on one line, "error 2 (The system cannot find the file
// specified.)".
std::string ErrorText(unsigned long error);

} // namespace winsupport

#endif

// The console and the kit's report: a leaf that every part of the kit and LAUNCHCK uses and that
// uses none of them. Say writes a line to the console and the report, Note to the report only,
// Tell to the console only. Texts are UTF-8. The text conversions come with it (text.h).
#ifndef LAUNCH_WINSUPPORT_CONSOLE_H
#define LAUNCH_WINSUPPORT_CONSOLE_H

#include "text.h"

#include <string>

namespace winsupport {

// Opens the report file. False when it cannot be written.
bool OpenReport(const std::wstring &path);
void CloseReport();

void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A line on the console only (before the report is open, or after it is closed).
void Tell(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace winsupport

#endif

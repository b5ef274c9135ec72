// The border between LAUNCH.EXE's ANSI bytes and LAUNCHCK's own paths, and how texts are shown:
// on Windows LAUNCHCK's paths are UTF-8 and the launcher's are bytes of the ANSI code page
// (windows_access.cpp); on the simulated machine both are the model's ANSI bytes
// (simulated_access.cpp). Rules of text only: none of these reads the machine's state.
#ifndef LAUNCH_DIAGNOSIS_LAUNCHER_TEXT_H
#define LAUNCH_DIAGNOSIS_LAUNCHER_TEXT_H

#include "windows_services.h"

#include <string>

namespace diag {

// An ANSI text as the report shows it (UTF-8), and Windows' text for an error number.
std::string Readable(const std::string &ansi);
// A path of LAUNCHCK's as the report shows it.
std::string Shown(const std::string &path);
// An ANSI path the launcher read or was given, as a path of LAUNCHCK's; and back, as the
// launcher's ANSI functions would give it (a character the code page lacks becomes its nearest
// or a '?').
std::string FromLauncher(const std::string &ansi);
std::string ToLauncher(const std::string &path);
// Whether the launcher, an ANSI program, reads the path back unchanged from the registry: it
// converts to the ANSI code page as the ANSI functions do and back to the same text
// (winsupport::Ansi), under every code page, UTF-8 included.
bool LauncherReads(const std::string &path);
// Whether a path's bytes are those of the ANSI code page, whose lead bytes may take a 0x5C with
// them; not so for UTF-8, where no byte of a longer character is a backslash.
bool PathBytesAreAnsi();
// Whether the launcher's ANSI functions can name the path: at most MAX_PATH-1 characters
// ("Maximum Path Length Limitation"). LAUNCHCK's W functions reach further.
bool FitsLauncher(const std::string &path);
std::string ErrorText(DWORD error);

} // namespace diag

#endif

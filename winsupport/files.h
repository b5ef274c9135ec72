// Whole files of the kit and LAUNCHCK, read and written by wide path: the reports, the pictures,
// the records the stand-ins leave, the kit's saved state and the bytes of a program's image.
#ifndef LAUNCH_WINSUPPORT_FILES_H
#define LAUNCH_WINSUPPORT_FILES_H

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winsupport {

// Whether a file or folder is at path.
bool Exists(const std::wstring &path);
// At most size bytes of the file at path from offset, fewer at its end. The file is shared with
// whoever writes or removes it meanwhile (a stand-in appending its record). Nothing when it
// cannot be opened or read, with the error of the call that failed in *error when given.
std::optional<std::string> ReadFilePart(const std::wstring &path, std::uint64_t offset,
                                        std::size_t size, DWORD *error = nullptr);
// The whole file; a file larger than limit is not read (ERROR_FILE_TOO_LARGE).
std::optional<std::string> ReadWholeFile(const std::wstring &path, DWORD *error = nullptr,
                                         std::uint64_t limit = 0x40000000);

// The file at path made (CREATE_ALWAYS) with security (nullptr: what its folder passes on), or
// an existing one overwritten, which keeps its own security; holding exactly bytes, flushed to
// the disk. ERROR_SUCCESS, or the error of the call that
// failed; a file left part written is removed.
DWORD WriteWholeFile(const std::wstring &path, std::string_view bytes,
                     SECURITY_ATTRIBUTES *security = nullptr);
// The same, written as path + ".new" (made new, never one found there) and then moved over path
// in one step, so that whoever reads path, or a run killed meanwhile, finds the old file whole or
// the new one whole, never a part.
DWORD ReplaceWholeFile(const std::wstring &path, std::string_view bytes,
                       SECURITY_ATTRIBUTES *security = nullptr);

} // namespace winsupport

#endif

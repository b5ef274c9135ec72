// Folders and files that only administrators and the system may change: the kit's root, from
// which it runs programs as an administrator, and the state it reads back with --restore (the
// saved registry keys, the list of leftovers).
#ifndef LAUNCH_KIT_LOCKED_H
#define LAUNCH_KIT_LOCKED_H

#include <windows.h>

#include <string>
#include <string_view>

namespace kit {

// Owned by Administrators; Administrators and SYSTEM have full control, Users may read and run;
// protected, so nothing is inherited from the parent. A folder's entries are inherited by
// what is made in it; a file's are its own.
inline constexpr wchar_t LockedFolder[] =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
inline constexpr wchar_t LockedFile[] = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)";

// CreateDirectoryW with that security instead of the parent's: a folder made with NULL security
// attributes takes its parent's inheritable entries ("CreateDirectoryW function"), and in %TEMP%
// those let every program of the user write.
bool MakeLockedFolder(const std::wstring &path);
// The whole file at path with LockedFile's security, put in place of the old one in one step
// (ReplaceWholeFile). ERROR_SUCCESS or the error of the call that failed.
DWORD ReplaceLockedFile(const std::wstring &path, std::string_view bytes);

// "" when only Administrators and SYSTEM could have written the file at path, or into the folder
// at path: it is owned by one of them and no entry of its DACL lets anyone else write it, make or
// delete something in it, delete it or change its security.
// Otherwise why not, in one line. Where the file system keeps no security of its own (the owner
// it is given does not come back: FAT, and Wine 8, which answers from Unix permissions), it cannot
// be told: *unknown is then set and "" returned.
std::string OthersMayWrite(const std::wstring &path, bool *unknown);

} // namespace kit

#endif

// Registry keys that carry the view they were opened in. On 64-bit Windows HKLM\SOFTWARE has a
// 32-bit and a 64-bit view, and a key opened without naming one is opened in the view of the
// process ("Accessing an Alternate Registry View", "Registry Redirector"): a child key opened,
// made or deleted through a ViewKey is always in its parent's view, so no call reaches the other
// view by leaving the flag out.
#ifndef LAUNCH_WINSUPPORT_REGISTRY_KEY_H
#define LAUNCH_WINSUPPORT_REGISTRY_KEY_H

#include "owners.h"

#include <windows.h>

#include <string>
#include <vector>

namespace winsupport {

// This process's own view, which LAUNCH.EXE of the same architecture shares, and the other.
#ifdef _WIN64
inline constexpr REGSAM OwnView = KEY_WOW64_64KEY;
inline constexpr REGSAM OtherView = KEY_WOW64_32KEY;
#else
inline constexpr REGSAM OwnView = KEY_WOW64_32KEY;
inline constexpr REGSAM OtherView = KEY_WOW64_64KEY;
#endif

struct ViewKey {
    UniqueKey key;
    REGSAM view = 0; // KEY_WOW64_32KEY, KEY_WOW64_64KEY, or 0: this process's own view
    HKEY get() const {
        return key.get();
    }
};

// root\path (root a predefined key, HKEY_LOCAL_MACHINE) in view; options as RegOpenKeyExW's
// (REG_OPTION_OPEN_LINK opens a symbolic link as itself).
LONG OpenKey(HKEY root, const std::wstring &path, REGSAM view, REGSAM access, ViewKey *key,
             DWORD options = 0);
// parent\name, in parent's view.
LONG OpenChild(const ViewKey &parent, const std::wstring &name, REGSAM access, ViewKey *key,
               DWORD options = 0);
// root\path made, or opened when it is there, in view, as RegCreateKeyExW makes it; and
// parent\name in parent's view.
LONG CreateKey(HKEY root, const std::wstring &path, REGSAM view, REGSAM access, ViewKey *key,
               DWORD options = REG_OPTION_NON_VOLATILE, const wchar_t *keyClass = nullptr,
               SECURITY_ATTRIBUTES *security = nullptr, DWORD *disposition = nullptr);
LONG CreateChild(const ViewKey &parent, const std::wstring &name, REGSAM access, ViewKey *key,
                 DWORD options = REG_OPTION_NON_VOLATILE, const wchar_t *keyClass = nullptr,
                 SECURITY_ATTRIBUTES *security = nullptr, DWORD *disposition = nullptr);
// parent\name (a key without subkeys) deleted in parent's view.
LONG DeleteChild(const ViewKey &parent, const std::wstring &name);

// A value's type and bytes as stored (RegQueryValueExW) or as an ANSI program reads them, its
// strings in the ANSI code page (RegQueryValueExA); the buffer grows while the value does.
LONG ReadValue(HKEY key, const std::wstring &name, DWORD *type, std::vector<BYTE> *bytes);
LONG ReadValueAnsi(HKEY key, const std::string &name, DWORD *type, std::vector<BYTE> *bytes);
// A string value's text as ReadValue gives its bytes: its UTF-16 units up to the first NUL, or all
// of them when it was stored without one (Windows does not promise a terminator).
std::wstring ValueText(const std::vector<BYTE> &bytes);

} // namespace winsupport

#endif

// The product's registry keys: made for a scenario, removed again, and the company's whole key,
// HKLM\SOFTWARE\Talvox in both registry views, saved before a run and restored after it exactly
// as it was: every key with its class and security descriptor, every value byte for byte.
//
// Every key is opened in a named view (KEY_WOW64_32KEY or KEY_WOW64_64KEY), children included:
// on 64-bit Windows the 32-bit view of HKLM\SOFTWARE is the 64-bit view's Wow6432Node, and an
// operation on a child key that does not name the view may reach the other one.
#ifndef LAUNCH_KIT_REGISTRY_H
#define LAUNCH_KIT_REGISTRY_H

#include "registry_key.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

inline constexpr char ProductKey[] = "SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000";
inline constexpr char Wow6432NodeProductKey[] =
    "SOFTWARE\\Wow6432Node\\Talvox\\Ombrik\\Quarlo\\1.000";

// Removes HKLM\SOFTWARE\Talvox with everything below it from both views. False, with what could
// not be removed in *why, when something stays. A symbolic link is never removed (deleting it by
// name would delete what it links to): it stays and is named.
bool ForgetProduct(std::string *why = nullptr);
// The product's key with no values, in this process's own view.
bool RegisterKeyOnly();
// Exactly these bytes, of this type, as "AppPath" below keyPath of HKEY_LOCAL_MACHINE in view
// (0: this process's own), through RegSetValueExA as the scenarios' bytes are ANSI texts: a
// string type is stored converted from the ANSI code page, as an ANSI installer writes it.
bool RegisterValueAt(REGSAM view, const char *keyPath, DWORD type, const void *bytes, DWORD size);
bool RegisterValue(DWORD type, const void *bytes, DWORD size); // own view, ProductKey

// Why the company's keys cannot be saved and restored exactly, in one line, or "" when they
// can: a key that is a symbolic link or volatile, one that the kit may not read, change and
// remove, or SeSecurityPrivilege or SeRestorePrivilege (for the SACLs and owners) not held.
// Checked before anything is changed; the one trace it leaves is a key's last-write time: to tell
// whether a key is volatile it makes a non-volatile probe subkey in it and deletes it at once.
// The line is in the kit's printable bytes (Printable), like every line below.
std::string Unrestorable();

// The company's keys of both views as text, byte for byte (names and data in hex, each key's
// class and security descriptor; the format is described in registry_text.h), or nothing when
// they cannot be read. The SACLs are read when SeSecurityPrivilege can be enabled, "?" otherwise.
std::optional<std::string> SerializeProduct();

// Writes SerializeProduct's text to path through a temporary file, and gives it in *saved: the
// run restores from that copy, not from the file, which is there for --restore after a run
// that was killed. False with *why on failure.
bool SaveProduct(const std::wstring &path, std::string *saved, std::string *why);

// The text a killed run saved at path, or nothing with *why in one line: it cannot be read, or
// a line of it is one the kit does not write (it is not understood, or it names a key outside
// HKLM\SOFTWARE\Talvox). Reads the C kit's text too.
std::optional<std::string> ReadSaved(const std::wstring &path, std::string *why);

// Puts back what text (SaveProduct's, from source) holds: both views' company keys are removed
// and made again from it, applying every line it can (a view the text says nothing of is left
// alone). Returns what could not be restored, one line each; empty when the registry matches the
// text again.
std::vector<std::string> RestoreProduct(const std::string &text, const std::string &source);

} // namespace kit

#endif

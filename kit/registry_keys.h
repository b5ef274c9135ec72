// What the kit's registry files share on Windows (registry_keys.cpp, registry_save.cpp,
// registry_remove.cpp, registry_restore.cpp): the two views, the privileges, reading one key as
// it is, the text's lines read with Windows' own checks, and the names of keys for people.
// Not for the rest of the kit, which uses registry.h.
#ifndef LAUNCH_KIT_REGISTRY_KEYS_H
#define LAUNCH_KIT_REGISTRY_KEYS_H

#include "owners.h"
#include "registry_key.h"
#include "registry_text.h"

#include <windows.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace kit::registry {

using namespace winsupport; // the Windows library the kit stands on

struct View {
    const char *name; // in the text
    REGSAM flag;
    const char *shown; // in messages
};
inline constexpr View Views[] = {{ViewNames[0], KEY_WOW64_32KEY, "32-bit view"},
                                 {ViewNames[1], KEY_WOW64_64KEY, "64-bit view"}};

inline size_t ViewIndex(const View &view) {
    return static_cast<size_t>(&view - Views);
}

inline const View &ViewOf(const SavedItem &item) {
    return Views[item.view];
}

// Privileges by name: the SE_*_NAME macros are wide only when UNICODE is defined.
inline constexpr wchar_t SecurityPrivilege[] = L"SeSecurityPrivilege";
inline constexpr wchar_t RestorePrivilege[] = L"SeRestorePrivilege";

// The control bits that a security line keeps; which ACLs are present shows in their fields.
inline constexpr SECURITY_DESCRIPTOR_CONTROL ControlKept =
    SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
    SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
inline constexpr SECURITY_INFORMATION SaclAndLabel =
    SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;

std::string Error(LONG status);

// A key for people: HKLM\SOFTWARE\Talvox\... (32-bit view), in the kit's printable bytes.
std::string Shown(const View &view, const std::wstring &path);
std::string ShownValue(const View &view, const std::wstring &path, const std::wstring &name);
std::wstring Child(const std::wstring &path, const std::wstring &name);

// Privileges enabled on this thread's own token for as long as the object lives. The process
// token is left alone: a privilege enabled there is on for every thread of the kit and for every
// program it starts meanwhile ("AdjustTokenPrivileges function", "Access Tokens"). The thread
// impersonates the process (ImpersonateSelf) and adjusts that copy; RevertToSelf at the end
// drops it. Inside another Privileges object of the same thread, the thread's token is adjusted
// and given back its former states instead.
class Privileges {
  public:
    Privileges(std::initializer_list<const wchar_t *> names);
    ~Privileges();
    Privileges(const Privileges &) = delete;
    Privileges &operator=(const Privileges &) = delete;
    bool Holds(const wchar_t *name) const {
        return held_.count(name) != 0;
    }

  private:
    bool impersonating_ = false;
    UniqueHandle token_;
    std::set<std::wstring> held_;
    std::vector<TOKEN_PRIVILEGES> changed_;
};

// parent\name in parent's view, never following a symbolic link: a link is opened as the link
// itself.
LONG OpenAsItself(const ViewKey &parent, const std::wstring &name, REGSAM access, ViewKey *key);
// HKLM\SOFTWARE in view.
LONG OpenSoftware(const View &view, REGSAM access, ViewKey *key);
LONG SubkeyNames(HKEY key, std::vector<std::wstring> *names);

struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};
LONG ReadValues(HKEY key, std::vector<Value> *values);
LONG ClassOf(HKEY key, std::wstring *keyClass);

// A key opened with REG_OPTION_OPEN_LINK is a symbolic link when it has the link's value
// SymbolicLinkValue of type REG_LINK (a plain key with such a value is taken for a link too,
// which makes the kit refuse rather than restore it wrongly).
bool IsLink(HKEY key, std::wstring *target);

// OWNER GROUP CONTROL DACL SACL of a key opened with READ_CONTROL (and ACCESS_SYSTEM_SECURITY
// when withSacl).
LONG SecurityText(HKEY key, bool withSacl, std::string *text);

// The text's lines, its SIDs and ACLs checked by Windows; what is not understood goes to
// *problems, one line each naming source, when given.
ParsedText Parse(const std::string &text, const std::string &source,
                 std::vector<std::string> *problems);

// What could not be done to one line's thing, for the report of a restore.
struct Failure {
    const View *view;
    std::wstring path;
    std::string what; // the line's identity (see Identity)
    std::string why;
};

// Removes the company's key of one view with everything below it; what stays goes to *failures.
bool RemoveCompany(const View &view, std::vector<Failure> *failures);

} // namespace kit::registry

#endif

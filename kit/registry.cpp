// The product's registry keys: made for a scenario, removed again, and the company's whole key
// saved and restored exactly; see registry.h.
//
// The text, one line each, fields parted by one blank, names and bytes in hex ("-" for none),
// paths below HKLM\SOFTWARE as UTF-16LE bytes:
//   kit-registry 2                                   the first line
//   absent VIEW                                      no company key in that view
//   key VIEW PATH CLASS                              a key, with its class
//   link VIEW PATH                                   that key is a symbolic link (never restored)
//   security VIEW PATH OWNER GROUP CONTROL DACL SACL its security descriptor
//   value VIEW PATH NAME TYPE DATA                   a value, its type in decimal
// VIEW is 32 or 64. Each view's keys come parent first, each key followed by its own lines. In
// the security line OWNER and GROUP are SIDs as S-1-5-32-544, "-" for none; CONTROL the four
// hex digits of the descriptor's inheritance bits (SE_DACL_PROTECTED, SE_DACL_AUTO_INHERITED,
// SE_DACL_AUTO_INHERIT_REQ and the same three of the SACL); DACL and SACL the ACL's bytes in hex
// (its size field counting the bytes in use), "-" when the descriptor has none, "null" for a NULL
// ACL, and the SACL "?" when it could not be read (SeSecurityPrivilege not held). A text without
// the first line is the C kit's: keys without class, no security lines; it is still restored.
#include "registry.h"

#include "locked.h"
#include "owners.h"
#include "console.h"

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

namespace kit {
namespace {

struct View {
    const char *name; // in the text
    REGSAM flag;
    const char *shown; // in messages
};
constexpr View Views[] = {{"32", KEY_WOW64_32KEY, "32-bit view"},
                          {"64", KEY_WOW64_64KEY, "64-bit view"}};

constexpr wchar_t Company[] = L"Talvox";
constexpr char Header[] = "kit-registry 2";
constexpr wchar_t LinkValue[] = L"SymbolicLinkValue";
// Privileges by name: the SE_*_NAME macros are wide only when UNICODE is defined.
constexpr wchar_t SecurityPrivilege[] = L"SeSecurityPrivilege";
constexpr wchar_t RestorePrivilege[] = L"SeRestorePrivilege";

// The control bits that a security line keeps; which ACLs are present shows in their fields.
constexpr SECURITY_DESCRIPTOR_CONTROL ControlKept =
    SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
    SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
constexpr SECURITY_INFORMATION OwnerGroupDacl =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION SaclAndLabel =
    SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;

// What the kit needs of every key that is there before it starts: to read it, to make a subkey
// in it (the volatile probe) and to remove it. It makes the keys again itself, as their owner.
constexpr REGSAM CheckedAccess = KEY_READ | KEY_WRITE | DELETE;

std::string Error(LONG status) {
    return ErrorText(static_cast<unsigned long>(status));
}

// ---- Text ------------------------------------------------------------------------------------

std::string Hex(const void *bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    if (size == 0) {
        return "-";
    }
    const auto *b = static_cast<const unsigned char *>(bytes);
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; i++) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

std::string Hex(const std::wstring &text) {
    return Hex(text.data(), text.size() * sizeof(wchar_t));
}

int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::optional<std::vector<BYTE>> Unhex(std::string_view field) {
    std::vector<BYTE> bytes;
    if (field == "-") {
        return bytes;
    }
    if (field.empty() || field.size() % 2 != 0) {
        return std::nullopt;
    }
    bytes.reserve(field.size() / 2);
    for (size_t i = 0; i < field.size(); i += 2) {
        int high = HexDigit(field[i]), low = HexDigit(field[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return bytes;
}

// UTF-16LE bytes as a text without NULs.
std::optional<std::wstring> UnhexText(std::string_view field) {
    auto bytes = Unhex(field);
    if (!bytes || bytes->size() % 2 != 0) {
        return std::nullopt;
    }
    std::wstring text(bytes->size() / 2, L'\0');
    std::copy(bytes->begin(), bytes->end(), reinterpret_cast<BYTE *>(text.data()));
    if (text.find(L'\0') != std::wstring::npos) {
        return std::nullopt;
    }
    return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// A key for people: HKLM\SOFTWARE\Talvox\... (32-bit view), in the kit's printable bytes.
std::string Shown(const View &view, const std::wstring &path) {
    return "HKLM\\SOFTWARE\\" + Printable(Utf8(path)) + " (" + view.shown + ")";
}

std::string ShownValue(const View &view, const std::wstring &path, const std::wstring &name) {
    return (name.empty() ? std::string("the default value")
                         : "value \"" + Printable(Utf8(name)) + "\"") +
           " of " + Shown(view, path);
}

std::wstring Child(const std::wstring &path, const std::wstring &name) {
    return path + L"\\" + name;
}

// ---- Privileges ------------------------------------------------------------------------------

// Enables privileges of the kit's token while it lives and puts their state back after, so that
// LAUNCH.EXE, started between two calls, inherits the token as it was.
// Privileges enabled on this thread's own token for as long as the object lives. The process
// token is left alone: a privilege enabled there is on for every thread of the kit and for every
// program it starts meanwhile ("AdjustTokenPrivileges function", "Access Tokens"). The thread
// impersonates the process (ImpersonateSelf) and adjusts that copy; RevertToSelf at the end
// drops it. Inside another Privileges object of the same thread, the thread's token is adjusted
// and given back its former states instead.
class Privileges {
  public:
    Privileges(std::initializer_list<const wchar_t *> names) {
        const DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
        HANDLE token = nullptr;
        if (!OpenThreadToken(GetCurrentThread(), access, TRUE, &token)) {
            if (GetLastError() != ERROR_NO_TOKEN || !ImpersonateSelf(SecurityImpersonation)) {
                return;
            }
            impersonating_ = true;
            if (!OpenThreadToken(GetCurrentThread(), access, TRUE, &token)) {
                return;
            }
        }
        token_.reset(token);
        for (const wchar_t *name : names) {
            TOKEN_PRIVILEGES wanted = {};
            wanted.PrivilegeCount = 1;
            wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            if (!LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid)) {
                continue;
            }
            TOKEN_PRIVILEGES previous = {};
            DWORD size = sizeof previous;
            // ERROR_NOT_ALL_ASSIGNED comes with success when the token has not the privilege.
            SetLastError(ERROR_SUCCESS);
            if (AdjustTokenPrivileges(token, FALSE, &wanted, sizeof previous, &previous, &size) &&
                GetLastError() == ERROR_SUCCESS) {
                held_.insert(name);
                if (previous.PrivilegeCount > 0) {
                    changed_.push_back(previous);
                }
            }
        }
    }
    ~Privileges() {
        if (impersonating_) {
            token_.reset();
            RevertToSelf();
            return;
        }
        for (auto it = changed_.rbegin(); it != changed_.rend(); ++it) {
            AdjustTokenPrivileges(token_.get(), FALSE, &*it, 0, nullptr, nullptr);
        }
    }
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

// ---- Reading a key ---------------------------------------------------------------------------

// parent\name in view, never following a symbolic link: a link is opened as the link itself.
LONG OpenChild(HKEY parent, const std::wstring &name, REGSAM view, REGSAM access, UniqueKey *key) {
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, access | view, &opened);
    key->reset(status == ERROR_SUCCESS ? opened : nullptr);
    return status;
}

LONG OpenSoftware(const View &view, REGSAM access, UniqueKey *key) {
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, access | view.flag, &opened);
    key->reset(status == ERROR_SUCCESS ? opened : nullptr);
    return status;
}

LONG SubkeyNames(HKEY key, std::vector<std::wstring> *names) {
    DWORD longest = 0;
    LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::vector<wchar_t> name(std::max<DWORD>(longest, 255) + 1);
    names->clear();
    for (DWORD i = 0;; i++) {
        DWORD length = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        names->emplace_back(name.data(), length);
    }
}

struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

LONG ReadValues(HKEY key, std::vector<Value> *values) {
    DWORD longestName = 0, longestData = 0;
    LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, &longestName, &longestData, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(std::max<DWORD>(longestData, 1));
    values->clear();
    for (DWORD i = 0, retries = 0;;) {
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status =
            RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (status == ERROR_MORE_DATA && retries++ < 8) {
            // Grown since RegQueryInfoKeyW, or the longest name misreported: the longest name
            // has 16,383 characters, and size now holds what the data needs.
            name.resize(std::max<size_t>(name.size(), 16384));
            data.resize(std::max<size_t>({data.size() * 2, size, 1}));
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        values->push_back({std::wstring(name.data(), nameLength), type,
                           std::vector<BYTE>(data.data(), data.data() + size)});
        i++;
        retries = 0;
    }
}

LONG ClassOf(HKEY key, std::wstring *keyClass) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        LONG status = RegQueryInfoKeyW(key, buffer.data(), &length, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Windows says ERROR_MORE_DATA when the buffer is too small, Wine 8
        // ERROR_INSUFFICIENT_BUFFER.
        if ((status == ERROR_MORE_DATA || status == ERROR_INSUFFICIENT_BUFFER) &&
            buffer.size() < 65536) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (status == ERROR_SUCCESS) {
            keyClass->assign(buffer.data(), std::min<size_t>(length, buffer.size()));
        }
        return status;
    }
}

// A key opened with REG_OPTION_OPEN_LINK is a symbolic link when it has the link's value
// SymbolicLinkValue of type REG_LINK (a plain key with such a value is taken for a link too,
// which makes the kit refuse rather than restore it wrongly).
bool IsLink(HKEY key, std::wstring *target) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, LinkValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_LINK) {
        return false;
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (target && RegQueryValueExW(key, LinkValue, nullptr, &type,
                                   reinterpret_cast<BYTE *>(text.data()), &got) == ERROR_SUCCESS) {
        text.resize(std::min<size_t>(got / sizeof(wchar_t), text.size()));
        *target = text.c_str();
    }
    return true;
}

std::string SidText(PSID sid) {
    if (!sid) {
        return "-";
    }
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) {
        return "?";
    }
    std::unique_ptr<void, LocalFreer> owned(text);
    return Utf8(text);
}

std::string AclText(BOOL present, PACL acl) {
    if (!present) {
        return "-";
    }
    if (!acl) {
        return "null";
    }
    ACL_SIZE_INFORMATION size = {};
    if (!GetAclInformation(acl, &size, sizeof size, AclSizeInformation) ||
        size.AclBytesInUse < sizeof(ACL) || size.AclBytesInUse > acl->AclSize) {
        return "?";
    }
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE *>(acl),
                            reinterpret_cast<const BYTE *>(acl) + size.AclBytesInUse);
    bytes[2] = static_cast<BYTE>(size.AclBytesInUse & 0xFF);
    bytes[3] = static_cast<BYTE>(size.AclBytesInUse >> 8);
    return Hex(bytes.data(), bytes.size());
}

// OWNER GROUP CONTROL DACL SACL of a key opened with READ_CONTROL (and ACCESS_SYSTEM_SECURITY
// when withSacl).
LONG SecurityText(HKEY key, bool withSacl, std::string *text) {
    SECURITY_INFORMATION what = OwnerGroupDacl | (withSacl ? SaclAndLabel : 0);
    std::vector<BYTE> descriptor(256);
    for (;;) {
        DWORD size = static_cast<DWORD>(descriptor.size());
        LONG status = RegGetKeySecurity(key, what, descriptor.data(), &size);
        if (status == ERROR_INSUFFICIENT_BUFFER && size > descriptor.size()) {
            descriptor.resize(size);
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        break;
    }
    PSECURITY_DESCRIPTOR sd = descriptor.data();
    PSID owner = nullptr, group = nullptr;
    BOOL defaulted = FALSE, daclPresent = FALSE, saclPresent = FALSE;
    PACL dacl = nullptr, sacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) ||
        !GetSecurityDescriptorGroup(sd, &group, &defaulted) ||
        !GetSecurityDescriptorDacl(sd, &daclPresent, &dacl, &defaulted) ||
        !GetSecurityDescriptorSacl(sd, &saclPresent, &sacl, &defaulted) ||
        !GetSecurityDescriptorControl(sd, &control, &revision)) {
        return static_cast<LONG>(GetLastError());
    }
    char bits[8];
    snprintf(bits, sizeof bits, "%04x", static_cast<unsigned>(control & ControlKept));
    *text = SidText(owner) + " " + SidText(group) + " " + bits + " " + AclText(daclPresent, dacl) +
            " " + (withSacl ? AclText(saclPresent, sacl) : std::string("?"));
    return ERROR_SUCCESS;
}

// ---- Serializing -----------------------------------------------------------------------------

class Serializer {
  public:
    explicit Serializer(bool withSacl) : withSacl_(withSacl) {}

    // The company key of one view, or "absent".
    bool AddView(const View &view) {
        UniqueKey software;
        if (OpenSoftware(view, KEY_READ, &software) != ERROR_SUCCESS) {
            return false;
        }
        UniqueKey company;
        LONG status = OpenChild(software.get(), Company, view.flag, KEY_READ, &company);
        if (status == ERROR_FILE_NOT_FOUND) {
            text_ += std::string("absent ") + view.name + "\n";
            return true;
        }
        return status == ERROR_SUCCESS && Key(view, software.get(), Company, Company);
    }

    std::string Text() {
        return std::move(text_);
    }

  private:
    bool Key(const View &view, HKEY parent, const std::wstring &name, const std::wstring &path) {
        UniqueKey key;
        REGSAM access = KEY_READ | (withSacl_ ? ACCESS_SYSTEM_SECURITY : 0);
        std::wstring keyClass;
        std::string security;
        std::vector<Value> values;
        std::vector<std::wstring> children;
        if (OpenChild(parent, name, view.flag, access, &key) != ERROR_SUCCESS ||
            ClassOf(key.get(), &keyClass) != ERROR_SUCCESS ||
            SecurityText(key.get(), withSacl_, &security) != ERROR_SUCCESS ||
            ReadValues(key.get(), &values) != ERROR_SUCCESS) {
            return false;
        }
        const std::string where = std::string(" ") + view.name + " " + Hex(path);
        text_ += "key" + where + " " + Hex(keyClass) + "\n";
        bool link = IsLink(key.get(), nullptr);
        if (link) {
            text_ += "link" + where + "\n";
        }
        text_ += "security" + where + " " + security + "\n";
        for (const Value &value : values) {
            text_ += "value" + where + " " + Hex(value.name) + " " + std::to_string(value.type) +
                     " " + Hex(value.data.data(), value.data.size()) + "\n";
        }
        if (link) {
            return true; // what it links to is not the company's
        }
        if (SubkeyNames(key.get(), &children) != ERROR_SUCCESS) {
            return false;
        }
        for (const std::wstring &child : children) {
            if (!Key(view, key.get(), child, Child(path, child))) {
                return false;
            }
        }
        return true;
    }

    bool withSacl_;
    std::string text_;
};

// ---- Removing --------------------------------------------------------------------------------

// What could not be done to one line's thing, for the report of a restore.
struct Failure {
    const View *view;
    std::wstring path;
    std::string what; // the line's identity (see Identity)
    std::string why;
};

std::string KeyIdentity(const View &view, const std::wstring &path) {
    return std::string("key ") + view.name + " " + Hex(path);
}

// Removes parent\name (path below SOFTWARE) with everything below it, each key opened and
// deleted in view. A symbolic link is left alone: RegDeleteKeyExW would follow it and delete
// what it links to.
bool RemoveTree(const View &view, HKEY parent, const std::wstring &name, const std::wstring &path,
                std::vector<Failure> *failures) {
    UniqueKey key;
    LONG status = OpenChild(parent, name, view.flag, KEY_READ, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    auto fail = [&](const std::string &why) {
        failures->push_back({&view, path, KeyIdentity(view, path), why});
        return false;
    };
    if (status != ERROR_SUCCESS) {
        return fail("cannot open it to remove it: " + Error(status));
    }
    std::wstring target;
    if (IsLink(key.get(), &target)) {
        return fail("it is a symbolic link to " + Printable(Utf8(target)) +
                    ", which the kit does not remove");
    }
    std::vector<std::wstring> children;
    status = SubkeyNames(key.get(), &children);
    if (status != ERROR_SUCCESS) {
        return fail("cannot list its subkeys to remove them: " + Error(status));
    }
    bool all = true;
    for (const std::wstring &child : children) {
        all = RemoveTree(view, key.get(), child, Child(path, child), failures) && all;
    }
    key.reset();
    if (!all) {
        return false; // what stays below it is named already
    }
    status = RegDeleteKeyExW(parent, name.c_str(), view.flag, 0);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return fail("cannot remove it: " + Error(status));
    }
    return true;
}

bool RemoveCompany(const View &view, std::vector<Failure> *failures) {
    UniqueKey software;
    LONG status = OpenSoftware(view, KEY_READ, &software);
    if (status != ERROR_SUCCESS) {
        failures->push_back({&view, Company, KeyIdentity(view, Company),
                             "cannot open HKLM\\SOFTWARE to remove it: " + Error(status)});
        return false;
    }
    return RemoveTree(view, software.get(), Company, Company, failures);
}

// ---- Checking --------------------------------------------------------------------------------

// Whether a key is volatile: NtQueryKey's KeyFlagsInformation would tell, but Wine 8 answers
// it with STATUS_INVALID_PARAMETER, so a non-volatile probe subkey is made and deleted at once:
// under a volatile key its making fails with ERROR_CHILD_MUST_BE_VOLATILE, on Windows and Wine.
std::string VolatileProblem(const View &view, HKEY key, const std::wstring &path) {
    static LONG counter;
    for (int attempt = 0; attempt < 4; attempt++) {
        std::wstring name = L"kit-volatile-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(InterlockedIncrement(&counter));
        HKEY probe = nullptr;
        DWORD disposition = 0;
        LONG status = RegCreateKeyExW(key, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_READ | view.flag, nullptr, &probe, &disposition);
        if (status == ERROR_CHILD_MUST_BE_VOLATILE) {
            return Shown(view, path) + " is volatile (REG_OPTION_VOLATILE)";
        }
        if (status != ERROR_SUCCESS) {
            return Shown(view, path) +
                   ": the kit may not make a subkey in it, to tell whether "
                   "it is volatile: " +
                   Error(status);
        }
        RegCloseKey(probe);
        if (disposition == REG_OPENED_EXISTING_KEY) {
            continue; // someone else's key of that name: another name
        }
        status = RegDeleteKeyExW(key, name.c_str(), view.flag, 0);
        if (status != ERROR_SUCCESS) {
            return Shown(view, Child(path, name)) + ", made to tell whether its parent is " +
                   "volatile, cannot be removed again: " + Error(status);
        }
        return "";
    }
    return Shown(view, path) + ": no free name for a probe subkey to tell whether it is volatile";
}

std::string KeyProblem(const View &view, HKEY parent, const std::wstring &name,
                       const std::wstring &path, bool withSacl) {
    UniqueKey key;
    LONG status = OpenChild(parent, name, view.flag,
                            CheckedAccess | (withSacl ? ACCESS_SYSTEM_SECURITY : 0), &key);
    if (status == ERROR_FILE_NOT_FOUND && path == Company) {
        return "";
    }
    if (status != ERROR_SUCCESS) {
        return Shown(view, path) + ": the kit may not read, change and remove it: " + Error(status);
    }
    std::wstring target, keyClass;
    if (IsLink(key.get(), &target)) {
        return Shown(view, path) + " is a symbolic link (REG_OPTION_CREATE_LINK) to " +
               Printable(Utf8(target));
    }
    std::string text;
    std::vector<Value> values;
    std::vector<std::wstring> children;
    if ((status = ClassOf(key.get(), &keyClass)) != ERROR_SUCCESS ||
        (status = SecurityText(key.get(), withSacl, &text)) != ERROR_SUCCESS ||
        (status = ReadValues(key.get(), &values)) != ERROR_SUCCESS ||
        (status = SubkeyNames(key.get(), &children)) != ERROR_SUCCESS) {
        return Shown(view, path) + ": the kit cannot read it: " + Error(status);
    }
    std::string problem = VolatileProblem(view, key.get(), path);
    for (size_t i = 0; problem.empty() && i < children.size(); i++) {
        problem = KeyProblem(view, key.get(), children[i], Child(path, children[i]), withSacl);
    }
    return problem;
}

// ---- Restoring -------------------------------------------------------------------------------

struct Item {
    std::string kind; // absent, key, link, security, value
    const View *view = nullptr;
    std::wstring path, name, keyClass;
    DWORD type = 0;
    std::vector<BYTE> data;
    std::vector<std::string> security; // OWNER GROUP CONTROL DACL SACL
    std::string line;
};

// What makes two lines about the same thing: the line up to its path, or its value's name.
std::string Identity(const Item &item) {
    std::vector<std::string_view> fields = Fields(item.line);
    size_t count = item.kind == "absent" ? 2 : item.kind == "value" ? 4 : 3;
    std::string identity;
    for (size_t i = 0; i < count && i < fields.size(); i++) {
        identity += (i ? " " : "") + std::string(fields[i]);
    }
    return identity;
}

struct Parsed {
    bool legacy = true;     // no header: the C kit's text
    bool described[2] = {}; // what it says about each view
    bool absent[2] = {};
    std::vector<Item> items;
};

size_t ViewIndex(const View *view) {
    return static_cast<size_t>(view - Views);
}

const View *ViewNamed(std::string_view name) {
    for (const View &view : Views) {
        if (name == view.name) {
            return &view;
        }
    }
    return nullptr;
}

bool CompanyPath(const std::wstring &path) {
    std::wstring company = Company;
    if (path != company && path.rfind(company + L"\\", 0) != 0) {
        return false;
    }
    return path.find(L"\\\\") == std::wstring::npos && path.back() != L'\\';
}

bool ParseAcl(std::string_view field, bool allowUnknown) {
    if (field == "-" || field == "null" || (allowUnknown && field == "?")) {
        return true;
    }
    auto bytes = Unhex(field);
    return bytes && bytes->size() >= sizeof(ACL) && bytes->size() <= 0xFFFF &&
           reinterpret_cast<const ACL *>(bytes->data())->AclSize == bytes->size() &&
           IsValidAcl(reinterpret_cast<PACL>(bytes->data()));
}

bool ParseSid(std::string_view field) {
    if (field == "-") {
        return true;
    }
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(Wide(std::string(field).c_str()).c_str(), &sid)) {
        return false;
    }
    LocalFree(sid);
    return true;
}

std::optional<Item> ParseLine(std::string_view line) {
    std::vector<std::string_view> f = Fields(line);
    Item item;
    item.kind = std::string(f[0]);
    item.line = std::string(line);
    if (f.size() < 2 || !(item.view = ViewNamed(f[1]))) {
        return std::nullopt;
    }
    if (item.kind == "absent") {
        return f.size() == 2 ? std::optional<Item>(item) : std::nullopt;
    }
    static const std::map<std::string, std::set<size_t>> counts = {
        {"key", {3, 4}}, {"link", {3}}, {"security", {8}}, {"value", {6}}};
    auto count = counts.find(item.kind);
    if (count == counts.end() || !count->second.count(f.size())) {
        return std::nullopt;
    }
    auto path = UnhexText(f[2]);
    if (!path || !CompanyPath(*path)) {
        return std::nullopt;
    }
    item.path = *path;
    if (item.kind == "key" && f.size() == 4) {
        auto keyClass = UnhexText(f[3]);
        if (!keyClass) {
            return std::nullopt;
        }
        item.keyClass = *keyClass;
    } else if (item.kind == "security") {
        if (!ParseSid(f[3]) || !ParseSid(f[4]) || f[5].size() != 4 || !Unhex(f[5]) ||
            !ParseAcl(f[6], false) || !ParseAcl(f[7], true)) {
            return std::nullopt;
        }
        for (size_t i = 3; i < 8; i++) {
            item.security.emplace_back(f[i]);
        }
    } else if (item.kind == "value") {
        auto name = UnhexText(f[3]);
        auto data = Unhex(f[5]);
        char *end = nullptr;
        std::string type(f[4]);
        unsigned long number = strtoul(type.c_str(), &end, 10);
        if (!name || !data || type.empty() || *end || number > 0xFFFFFFFFul) {
            return std::nullopt;
        }
        item.name = *name;
        item.type = number; // DWORD and unsigned long are both 32 bits on Windows
        item.data = std::move(*data);
    }
    return item;
}

// The text's lines; what is not understood goes to *problems, when given.
Parsed Parse(const std::string &text, const std::string &source,
             std::vector<std::string> *problems) {
    Parsed parsed;
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        number++;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (number == 1 && line == Header) {
            parsed.legacy = false;
            continue;
        }
        std::optional<Item> item = ParseLine(line);
        if (!item || (parsed.legacy && (item->kind == "security" || item->kind == "link"))) {
            if (problems) {
                std::vector<std::string_view> f = Fields(line);
                auto path = f.size() >= 3 ? UnhexText(f[2]) : std::nullopt;
                problems->push_back("line " + std::to_string(number) + " of " + source +
                                    (path && !path->empty() && !CompanyPath(*path)
                                         ? " names the key HKLM\\SOFTWARE\\" +
                                               Printable(Utf8(*path)) +
                                               ", which is not below HKLM\\SOFTWARE\\Talvox"
                                         : ": it is not understood"));
            }
            continue;
        }
        size_t index = ViewIndex(item->view);
        if (item->kind == "absent") {
            parsed.absent[index] = true;
            parsed.described[index] = true;
        } else if (item->kind == "key" && item->path == Company) {
            parsed.described[index] = true;
        }
        parsed.items.push_back(std::move(*item));
    }
    return parsed;
}

struct SecurityDescriptor {
    SECURITY_DESCRIPTOR sd = {};
    SECURITY_INFORMATION what = 0;
    std::unique_ptr<void, LocalFreer> owner, group;
    std::vector<BYTE> dacl, sacl;
};

bool SetSid(std::string_view field, std::unique_ptr<void, LocalFreer> *sid) {
    PSID made = nullptr;
    if (field != "-" && !ConvertStringSidToSidW(Wide(std::string(field).c_str()).c_str(), &made)) {
        return false;
    }
    sid->reset(made);
    return true;
}

// The descriptor a security line gives, and which parts of it to set. A part the line has not
// ("-": no owner, no DACL; "?": SACL not read) is left as the key has it; so is an absent SACL
// when the key has none either (Wine makes an empty SACL of an absent one).
bool MakeDescriptor(const Item &item, bool withSacl, bool keyHasSacl, SecurityDescriptor *out) {
    const std::vector<std::string> &s = item.security;
    if (!InitializeSecurityDescriptor(&out->sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSid(s[0], &out->owner) || !SetSid(s[1], &out->group)) {
        return false;
    }
    if (out->owner) {
        SetSecurityDescriptorOwner(&out->sd, out->owner.get(), FALSE);
        out->what |= OWNER_SECURITY_INFORMATION;
    }
    if (out->group) {
        SetSecurityDescriptorGroup(&out->sd, out->group.get(), FALSE);
        out->what |= GROUP_SECURITY_INFORMATION;
    }
    auto acl = [](const std::string &field, std::vector<BYTE> *bytes) -> PACL {
        if (field == "null") {
            return nullptr;
        }
        *bytes = *Unhex(field);
        return reinterpret_cast<PACL>(bytes->data());
    };
    if (s[3] != "-") {
        SetSecurityDescriptorDacl(&out->sd, TRUE, acl(s[3], &out->dacl), FALSE);
        out->what |= DACL_SECURITY_INFORMATION;
    }
    if (withSacl && s[4] != "?" && (s[4] != "-" || keyHasSacl)) {
        SetSecurityDescriptorSacl(&out->sd, s[4] != "-",
                                  s[4] == "-" ? nullptr : acl(s[4], &out->sacl), FALSE);
        out->what |= SaclAndLabel;
    }
    unsigned long control = strtoul(s[2].c_str(), nullptr, 16);
    SECURITY_DESCRIPTOR_CONTROL bits = static_cast<SECURITY_DESCRIPTOR_CONTROL>(control);
    return SetSecurityDescriptorControl(&out->sd, ControlKept, bits & ControlKept) != FALSE;
}

// The fields of a security line as SDDL, for a person; the fields as they are when that fails.
std::string SecurityShown(const std::vector<std::string> &fields) {
    Item item;
    item.security = fields;
    SecurityDescriptor made;
    wchar_t *text = nullptr;
    if (!MakeDescriptor(item, true, true, &made) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(
            &made.sd, SDDL_REVISION_1,
            made.what & ~static_cast<SECURITY_INFORMATION>(LABEL_SECURITY_INFORMATION), &text,
            nullptr)) {
        std::string joined;
        for (const std::string &field : fields) {
            joined += (joined.empty() ? "" : " ") + field;
        }
        return joined;
    }
    std::unique_ptr<void, LocalFreer> owned(text);
    return Utf8(text);
}

class Restorer {
  public:
    Restorer(const Parsed &saved, bool withSacl) : saved_(saved), withSacl_(withSacl) {}

    void Remove(const View &view) {
        RemoveCompany(view, &failures_);
    }

    // Makes every key and value of the view, then sets the keys' security, children first.
    void Make(const View &view) {
        std::map<std::wstring, UniqueKey> made;
        std::set<std::wstring> links;
        std::vector<const Item *> secured;
        UniqueKey software;
        LONG status = OpenSoftware(view, KEY_CREATE_SUB_KEY, &software);
        for (const Item &item : saved_.items) {
            if (item.view == &view && item.kind == "link") {
                links.insert(item.path);
            }
        }
        for (const Item &item : saved_.items) {
            if (item.view != &view) {
                continue;
            }
            if (item.kind == "key") {
                if (item.path == Company && status != ERROR_SUCCESS) {
                    Fail(item, "cannot open HKLM\\SOFTWARE to make it: " + Error(status));
                    continue;
                }
                size_t slash = item.path.rfind(L'\\');
                auto parent = slash == std::wstring::npos ? made.end()
                                                          : made.find(item.path.substr(0, slash));
                if (links.count(item.path)) {
                    Fail(item, "it was a symbolic link, and the kit makes no links");
                } else if (slash != std::wstring::npos && parent == made.end()) {
                    Fail(item, "its parent key could not be made");
                } else {
                    MakeKey(view, item,
                            slash == std::wstring::npos ? software.get() : parent->second.get(),
                            item.path.substr(slash == std::wstring::npos ? 0 : slash + 1), &made);
                }
            } else if (item.kind == "value") {
                auto key = made.find(item.path);
                if (key == made.end()) {
                    continue; // the key's own failure tells
                }
                LONG set = RegSetValueExW(key->second.get(), item.name.c_str(), 0, item.type,
                                          item.data.empty() ? nullptr : item.data.data(),
                                          static_cast<DWORD>(item.data.size()));
                if (set != ERROR_SUCCESS) {
                    Fail(item, "cannot set it: " + Error(set));
                }
            } else if (item.kind == "security" && made.count(item.path)) {
                secured.push_back(&item);
            }
        }
        // Children before their parents: a restrictive DACL comes last, after everything below
        // it is made through handles that were opened before it.
        for (auto it = secured.rbegin(); it != secured.rend(); ++it) {
            Secure(**it, made[(*it)->path].get());
        }
    }

    // Compares the registry as it is now with the saved text: one line a difference, the
    // topmost key only when a key is missing or left over with what is below it.
    std::vector<std::string> Differences(const Parsed &now) const {
        std::vector<std::string> lines;
        std::map<std::string, const Item *> before, after;
        std::set<std::pair<const View *, std::wstring>> missingKeys, extraKeys;
        for (const Item &item : saved_.items) {
            before[Identity(item)] = &item;
        }
        for (const Item &item : now.items) {
            if (saved_.described[ViewIndex(item.view)] && Counted(item)) {
                after[Identity(item)] = &item;
            }
        }
        for (const auto &[identity, item] : before) {
            if (item->kind == "key" && !after.count(identity)) {
                missingKeys.insert({item->view, item->path});
            }
        }
        for (const auto &[identity, item] : after) {
            if (item->kind == "key" && !before.count(identity)) {
                extraKeys.insert({item->view, item->path});
            }
        }
        auto under = [](const std::set<std::pair<const View *, std::wstring>> &keys,
                        const Item &item, bool self) {
            for (std::wstring path = item.path;;) {
                if ((self || path != item.path) && keys.count({item.view, path})) {
                    return true;
                }
                size_t slash = path.rfind(L'\\');
                if (slash == std::wstring::npos) {
                    return false;
                }
                path.resize(slash);
            }
        };
        for (const Item &item : saved_.items) {
            const View &view = *item.view;
            auto found = after.find(Identity(item));
            if (item.kind == "absent") {
                if (found == after.end()) {
                    lines.push_back(Shown(view, Company) +
                                    ": it was not there when saved, and is there now" +
                                    WhyBelow(view, Company));
                }
                continue;
            }
            if (found != after.end() && Same(item, *found->second)) {
                continue;
            }
            if (under(missingKeys, item, item.kind != "key")) {
                continue;
            }
            lines.push_back(Missing(item, found == after.end() ? nullptr : found->second));
        }
        for (const Item &item : now.items) {
            std::string identity = Identity(item);
            if (!after.count(identity) || before.count(identity) || item.kind == "absent" ||
                saved_.absent[ViewIndex(item.view)] || under(extraKeys, item, item.kind != "key")) {
                continue;
            }
            const View &view = *item.view;
            if (item.kind == "key") {
                lines.push_back(Shown(view, item.path) +
                                ": it was not there when saved, and is still there" +
                                WhyBelow(view, item.path));
            } else if (item.kind == "value") {
                lines.push_back(ShownValue(view, item.path, item.name) +
                                ": it was not there when saved, and is still there");
            } else if (item.kind == "link") {
                lines.push_back(Shown(view, item.path) +
                                ": it is a symbolic link now, and was none when saved");
            }
        }
        return lines;
    }

  private:
    // A C kit's text says nothing of the security and classes: those are not compared then.
    bool Counted(const Item &item) const {
        return !saved_.legacy || item.kind != "security";
    }

    bool Same(const Item &saved, const Item &now) const {
        if (saved.kind == "key" && saved_.legacy) {
            return true;
        }
        return saved.line == now.line;
    }

    void MakeKey(const View &view, const Item &item, HKEY parent, const std::wstring &name,
                 std::map<std::wstring, UniqueKey> *made) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        std::wstring keyClass = item.keyClass;
        LONG status =
            RegCreateKeyExW(parent, name.c_str(), 0, keyClass.empty() ? nullptr : keyClass.data(),
                            REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS | (withSacl_ ? ACCESS_SYSTEM_SECURITY : 0) | view.flag,
                            nullptr, &key, &disposition);
        if (status != ERROR_SUCCESS) {
            Fail(item, "cannot make it: " + Error(status));
            return;
        }
        (*made)[item.path].reset(key);
        if (disposition == REG_OPENED_EXISTING_KEY) {
            Fail(item, "it could not be removed first, so it keeps what it had");
        }
    }

    void Secure(const Item &item, HKEY key) {
        bool keyHasSacl = false;
        std::string now;
        if (withSacl_ && SecurityText(key, true, &now) == ERROR_SUCCESS) {
            keyHasSacl = Fields(now).back() != "-";
        }
        SecurityDescriptor made;
        if (!MakeDescriptor(item, withSacl_, keyHasSacl, &made)) {
            Fail(item, "its security descriptor cannot be made: " +
                           Error(static_cast<LONG>(GetLastError())));
            return;
        }
        LONG status = RegSetKeySecurity(key, made.what, &made.sd);
        if (status != ERROR_SUCCESS) {
            Fail(item, "cannot set it: " + Error(status));
        }
    }

    void Fail(const Item &item, const std::string &why) {
        failures_.push_back({item.view, item.path, Identity(item), why});
    }

    // ": why" of what failed at this line's thing; for a key, or what failed below it.
    std::string Why(const Item &item) const {
        for (const Failure &failure : failures_) {
            if (failure.what == Identity(item)) {
                return ": " + failure.why;
            }
        }
        return item.kind == "key" || item.kind == "absent" ? WhyBelow(*item.view, item.path) : "";
    }

    std::string WhyBelow(const View &view, const std::wstring &path) const {
        for (const Failure &failure : failures_) {
            if (failure.view == &view &&
                (failure.path == path || failure.path.rfind(path + L"\\", 0) == 0)) {
                return ": " + (failure.path == path ? "" : Shown(view, failure.path) + ": ") +
                       failure.why;
            }
        }
        return "";
    }

    // The line for a saved thing that is not as saved: what it is, what is wrong, and why.
    std::string Missing(const Item &saved, const Item *now) const {
        const View &view = *saved.view;
        std::string why = Why(saved);
        if (saved.kind == "key" && !now) {
            return Shown(view, saved.path) + ": it is not there" + why;
        }
        if (saved.kind == "key") {
            return "the class of " + Shown(view, saved.path) + ": it is \"" +
                   Printable(Utf8(now->keyClass)) + "\", not \"" + Printable(Utf8(saved.keyClass)) +
                   "\" as saved" + why;
        }
        if (saved.kind == "link") {
            return Shown(view, saved.path) + ": it was a symbolic link" +
                   (why.empty() ? ", and is none now" : why);
        }
        if (saved.kind == "security") {
            return "the security descriptor of " + Shown(view, saved.path) + ": it is " +
                   (now ? SecurityShown(now->security) : std::string("not known")) + ", not " +
                   SecurityShown(saved.security) + " as saved" + why;
        }
        std::string value = ShownValue(view, saved.path, saved.name);
        if (!now) {
            return value + ": it is not there" + why;
        }
        std::string other = now->type == saved.type && now->data.size() == saved.data.size()
                                ? " (other bytes)"
                                : "";
        return value + ": it is of type " + std::to_string(now->type) + " with " +
               std::to_string(now->data.size()) + " bytes, not of type " +
               std::to_string(saved.type) + " with " + std::to_string(saved.data.size()) +
               " bytes as saved" + other + why;
    }

    const Parsed &saved_;
    bool withSacl_;
    std::vector<Failure> failures_;
};

std::optional<std::string> ReadWhole(const std::wstring &path, DWORD *error) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    if (!Valid(file) || !GetFileSizeEx(file.get(), &size)) {
        *error = GetLastError();
        return std::nullopt;
    }
    if (size.QuadPart > 0x40000000) {
        *error = ERROR_FILE_TOO_LARGE;
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!text.empty() &&
        !ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) {
        *error = GetLastError();
        return std::nullopt;
    }
    if (got != text.size()) {
        *error = ERROR_HANDLE_EOF;
        return std::nullopt;
    }
    return text;
}

LONG CreateProductKey(REGSAM view, const char *path, UniqueKey *key) {
    HKEY made = nullptr;
    LONG status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | (view ? view : OwnView), nullptr, &made, nullptr);
    key->reset(status == ERROR_SUCCESS ? made : nullptr);
    return status;
}

} // namespace

bool ForgetProduct(std::string *why) {
    std::vector<Failure> failures;
    for (const View &view : Views) {
        RemoveCompany(view, &failures);
    }
    if (why) {
        why->clear();
        for (const Failure &failure : failures) {
            *why += (why->empty() ? "" : "; ") + Shown(*failure.view, failure.path) + ": " +
                    failure.why;
        }
    }
    return failures.empty();
}

bool RegisterKeyOnly() {
    UniqueKey key;
    return CreateProductKey(OwnView, ProductKey, &key) == ERROR_SUCCESS;
}

bool RegisterValueAt(REGSAM view, const char *keyPath, DWORD type, const void *bytes, DWORD size) {
    UniqueKey key;
    if (CreateProductKey(view, keyPath, &key) != ERROR_SUCCESS) {
        return false;
    }
    // Through the ANSI function, as the scenarios' bytes are ANSI texts: a string type is stored
    // converted from the ANSI code page, as an installer of the product's time writes it.
    return RegSetValueExA(key.get(), "AppPath", 0, type, static_cast<const BYTE *>(bytes), size) ==
           ERROR_SUCCESS;
}

bool RegisterValue(DWORD type, const void *bytes, DWORD size) {
    return RegisterValueAt(OwnView, ProductKey, type, bytes, size);
}

std::string Unrestorable() {
    Privileges privileges{SecurityPrivilege, RestorePrivilege};
    if (!privileges.Holds(SecurityPrivilege)) {
        return "the kit cannot enable SeSecurityPrivilege, which it needs for their audit "
               "entries (SACLs)";
    }
    if (!privileges.Holds(RestorePrivilege)) {
        return "the kit cannot enable SeRestorePrivilege, which it needs to give them back "
               "their owners";
    }
    for (const View &view : Views) {
        UniqueKey software;
        LONG status = OpenSoftware(view, KEY_READ | KEY_CREATE_SUB_KEY, &software);
        if (status != ERROR_SUCCESS) {
            return "HKLM\\SOFTWARE (" + std::string(view.shown) +
                   "): the kit may not make keys in it: " + Error(status);
        }
        std::string problem = KeyProblem(view, software.get(), Company, Company, true);
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

std::optional<std::string> SerializeProduct() {
    Privileges privileges{SecurityPrivilege};
    Serializer serializer(privileges.Holds(SecurityPrivilege));
    for (const View &view : Views) {
        if (!serializer.AddView(view)) {
            return std::nullopt;
        }
    }
    return std::string(Header) + "\n" + serializer.Text();
}

bool SaveProduct(const std::wstring &path, std::string *saved, std::string *why) {
    std::optional<std::string> text = SerializeProduct();
    if (!text) {
        *why = "the product's registry keys cannot be read";
        return false;
    }
    std::wstring temporary = path + L".new";
    auto fail = [&](DWORD error) {
        DeleteFileW(temporary.c_str());
        *why = "cannot write " + Printable(Utf8(path)) + ": " + ErrorText(error);
        return false;
    };
    UniqueHandle file(CreateLockedFile(temporary));
    if (!Valid(file)) {
        return fail(GetLastError());
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), text->data(), static_cast<DWORD>(text->size()), &written, nullptr) ||
        written != text->size() || !FlushFileBuffers(file.get())) {
        DWORD error = GetLastError();
        file.reset();
        return fail(error ? error : ERROR_WRITE_FAULT);
    }
    file.reset();
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return fail(GetLastError());
    }
    *saved = std::move(*text);
    return true;
}

std::optional<std::string> ReadSaved(const std::wstring &path, std::string *why) {
    const std::string source = Printable(Utf8(path));
    DWORD error = 0;
    std::optional<std::string> text = ReadWhole(path, &error);
    if (!text) {
        *why = source + ": the kit cannot read it: " + ErrorText(error);
        return std::nullopt;
    }
    std::vector<std::string> problems;
    Parse(*text, source, &problems);
    if (!problems.empty()) {
        *why = problems.front();
        return std::nullopt;
    }
    return text;
}

std::vector<std::string> RestoreProduct(const std::string &text, const std::string &source) {
    std::vector<std::string> problems;
    Parsed saved = Parse(text, source, &problems);
    Privileges privileges{SecurityPrivilege, RestorePrivilege};
    Restorer restorer(saved, privileges.Holds(SecurityPrivilege));
    for (const View &view : Views) {
        if (!saved.described[ViewIndex(&view)]) {
            problems.push_back(Shown(view, Company) + ": " + source +
                               " says nothing of it, so it is left as it is");
        }
    }
    for (const View &view : Views) {
        if (saved.described[ViewIndex(&view)]) {
            restorer.Remove(view);
        }
    }
    for (const View &view : Views) {
        if (saved.described[ViewIndex(&view)] && !saved.absent[ViewIndex(&view)]) {
            restorer.Make(view);
        }
    }
    std::optional<std::string> now = SerializeProduct();
    if (!now) {
        problems.push_back("the product's registry keys: they cannot be read back after "
                           "restoring them, so whether they match " +
                           source + " is not known");
        return problems;
    }
    std::vector<std::string> differences = restorer.Differences(Parse(*now, "", nullptr));
    problems.insert(problems.end(), differences.begin(), differences.end());
    return problems;
}

} // namespace kit

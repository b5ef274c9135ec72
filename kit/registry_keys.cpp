// Reading one key of the company's as it is, in a named view, and the privileges the kit
// enables for it; the saved text read with Windows' own checks of its SIDs and ACLs. See
// registry_keys.h.
#include "registry_keys.h"

#include "console.h"
#include "text.h"

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kit::registry {

using namespace winsupport; // the Windows library the kit stands on
namespace {

// The value name a registry symbolic link keeps its target in; IsLink counts a key as a link only
// when this value exists and is of type REG_LINK.
constexpr wchar_t LinkValue[] = L"SymbolicLinkValue";
// SecurityText always asks for owner, group and DACL; the SACL and label are added only when
// withSacl is set.
constexpr SECURITY_INFORMATION OwnerGroupDacl =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// Gives "-" when the descriptor holds no SID and "?" when Windows cannot convert it; otherwise the
// string form in UTF-8, with the converted text freed by its owner on every return.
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

// Gives "-" for an ACL the descriptor lacks, "null" for a present null ACL, and "?" when the size
// information fails or the bytes in use fall outside the header's size; otherwise those bytes in
// hex.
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
    // Bytes 2 and 3 are the header's AclSize, little-endian; setting them to the bytes in use
    // makes an ACL with spare room read the same as a tight one, e.g. AclSize 1024 with 52 in use
    // becomes 0x34 0x00.
    bytes[2] = static_cast<BYTE>(size.AclBytesInUse & 0xFF);
    bytes[3] = static_cast<BYTE>(size.AclBytesInUse >> 8);
    return Hex(bytes.data(), bytes.size());
}

// A SID from the saved text is accepted only when Windows can convert it; the converted SID is
// freed at once.
bool ValidSid(std::string_view text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(Wide(std::string(text).c_str()).c_str(), &sid)) {
        return false;
    }
    LocalFree(sid);
    return true;
}

// Windows' own structural check of ACL bytes read from the saved text.
bool ValidAcl(const std::vector<std::uint8_t> &bytes) {
    // IsValidAcl only reads the ACL.
    return IsValidAcl(reinterpret_cast<PACL>(const_cast<std::uint8_t *>(bytes.data()))) != FALSE;
}

// The checks Parse hands to ParseText, so SIDs and ACLs in the saved text are judged by Windows
// itself.
constexpr SecurityChecks WindowsChecks = {ValidSid, ValidAcl};

} // namespace

// The kit's error text for a registry status code.
std::string Error(LONG status) {
    return ErrorText(static_cast<unsigned long>(status));
}

// A key for people: HKLM\SOFTWARE\Talvox\... (32-bit view), in the kit's printable bytes.
std::string Shown(const View &view, const std::wstring &path) {
    // path is below SOFTWARE, so "Talvox\X" becomes "HKLM\SOFTWARE\Talvox\X" followed by the
    // view's name in parentheses.
    return "HKLM\\SOFTWARE\\" + Printable(Utf8(path)) + " (" + view.shown + ")";
}

// An empty name is the key's default value.
std::string ShownValue(const View &view, const std::wstring &path, const std::wstring &name) {
    return (name.empty() ? std::string("the default value")
                         : "value \"" + Printable(Utf8(name)) + "\"") +
           " of " + Shown(view, path);
}

// Joins a key path and a subkey name with one backslash.
std::wstring Child(const std::wstring &path, const std::wstring &name) {
    return path + L"\\" + name;
}

// ---- Privileges ------------------------------------------------------------------------------

Privileges::Privileges(std::initializer_list<const wchar_t *> names) {
    // Works on the thread's token; when the thread has none (ERROR_NO_TOKEN) it impersonates
    // itself, so every change lands on a thread copy and not on the process token. Any other
    // failure leaves nothing held.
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
        // AdjustTokenPrivileges returns success with ERROR_NOT_ALL_ASSIGNED for a privilege the
        // token lacks, so both the result and the last error are checked.
        if (AdjustTokenPrivileges(token, FALSE, &wanted, sizeof previous, &previous, &size) &&
            GetLastError() == ERROR_SUCCESS) {
            held_.insert(name);
            // previous lists only privileges whose state this call changed; a count of zero means
            // it was already enabled and nothing needs undoing.
            if (previous.PrivilegeCount > 0) {
                changed_.push_back(previous);
            }
        }
    }
}

// While impersonating, RevertToSelf drops the thread token with all its changes, so nothing is
// undone one by one; otherwise each saved earlier state is put back in reverse order.
Privileges::~Privileges() {
    if (impersonating_) {
        token_.reset();
        RevertToSelf();
        return;
    }
    for (auto it = changed_.rbegin(); it != changed_.rend(); ++it) {
        AdjustTokenPrivileges(token_.get(), FALSE, &*it, 0, nullptr, nullptr);
    }
}

// ---- Reading a key ---------------------------------------------------------------------------

LONG OpenAsItself(const ViewKey &parent, const std::wstring &name, REGSAM access, ViewKey *key) {
    // REG_OPTION_OPEN_LINK opens a symbolic link key itself, not the key it points to.
    return OpenChild(parent, name, access, key, REG_OPTION_OPEN_LINK);
}

// HKLM\SOFTWARE in the view's flag, the root of every key the kit reads.
LONG OpenSoftware(const View &view, REGSAM access, ViewKey *key) {
    return OpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE", view.flag, access, key);
}

// The buffer takes the longest name reported, at least 255, plus a terminator. Enumeration ends at
// ERROR_NO_MORE_ITEMS; any other error is returned with the names read so far.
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

// Buffers start at the sizes RegQueryInfoKeyW reports. i advances only on success, so a retry
// reads the same value again, at most 8 times per value.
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
            // Example: a 100-byte buffer and a value now needing 300 bytes: size is 300, so the
            // buffer becomes max(200, 300, 1) = 300.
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

// Starts at 256 characters and quadruples while too small: 1024, 4096, 16384, 65536, where it
// stops growing and the error is returned. The length is clamped to the buffer.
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

bool IsLink(HKEY key, std::wstring *target) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    if (ReadValue(key, LinkValue, &type, &bytes) != ERROR_SUCCESS || type != REG_LINK) {
        return false;
    }
    // The target is decoded only when the caller asks for it.
    if (target) {
        *target = ValueText(bytes);
    }
    return true;
}

// The buffer grows to the size RegGetKeySecurity reports; if that size is no larger, the error is
// returned. The text is owner, group, control bits, DACL and SACL, with "?" for the SACL when it
// was not read.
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
    // control is 16 bits, so the masked bits print as at most four hex digits, which with the
    // terminator fit in bits.
    snprintf(bits, sizeof bits, "%04x", static_cast<unsigned>(control & ControlKept));
    *text = SidText(owner) + " " + SidText(group) + " " + bits + " " + AclText(daclPresent, dacl) +
            " " + (withSacl ? AclText(saclPresent, sacl) : std::string("?"));
    return ERROR_SUCCESS;
}

// Each problem ParseText finds becomes one line naming source and the line number, for a key
// outside HKLM\SOFTWARE\Talvox or a line not understood. With problems null, the parse is returned
// alone.
ParsedText Parse(const std::string &text, const std::string &source,
                 std::vector<std::string> *problems) {
    ParsedText parsed = ParseText(text, WindowsChecks);
    if (!problems) {
        return parsed;
    }
    for (const TextProblem &problem : parsed.problems) {
        problems->push_back("line " + std::to_string(problem.line) + " of " + source +
                            (problem.outside ? " names the key HKLM\\SOFTWARE\\" +
                                                   Printable(Utf8(*problem.outside)) +
                                                   ", which is not below HKLM\\SOFTWARE\\Talvox"
                                             : ": it is not understood"));
    }
    return parsed;
}

} // namespace kit::registry

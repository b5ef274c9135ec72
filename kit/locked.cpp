// Folders and files only administrators may change; see locked.h.
#include "locked.h"

#include "files.h"
#include "owners.h"
#include "console.h"

#include <aclapi.h>
#include <sddl.h>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on
namespace {

// The security attributes an SDDL text gives; empty (null descriptor) when it cannot be converted.
struct Security {
    explicit Security(const wchar_t *sddl) {
        PSECURITY_DESCRIPTOR made = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &made,
                                                                 nullptr)) {
            descriptor.reset(made);
            attributes.lpSecurityDescriptor = made;
        }
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    UniqueLocal descriptor;
};

bool IsAdministratorsOrSystem(PSID sid) {
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(sid, WinLocalSystemSid);
}

// The rights that change a file or a folder or what may be done with it (in a folder,
// FILE_WRITE_DATA makes files, FILE_APPEND_DATA folders, FILE_DELETE_CHILD removes what it holds).
constexpr ACCESS_MASK Changes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct FileSecurity {
    DWORD error = 0;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    UniqueLocal descriptor;
};

FileSecurity SecurityOf(const std::wstring &path) {
    FileSecurity security;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    security.error = GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &security.owner, nullptr, &security.dacl, nullptr, &descriptor);
    security.descriptor.reset(descriptor);
    return security;
}

// Whether a folder made beside path with Administrators as its owner keeps that owner. The probe
// is a folder of a new name, never one found there: CreateDirectoryW fails on a name that exists,
// where CreateFileW would open a file somebody put there and keep its owner ("CreateFileW
// function"), and so could be made to say "no owners kept" of a file system that keeps them.
// Nothing is made inside the folder or file being judged.
bool KeepsOwner(const std::wstring &path) {
    static LONG counter;
    std::wstring probe = path.substr(0, path.find_last_of(L'\\') + 1) + L"kit-owner-probe-" +
                         std::to_wstring(GetCurrentProcessId()) + L"-" +
                         std::to_wstring(InterlockedIncrement(&counter));
    if (!MakeLockedFolder(probe)) {
        return true; // cannot tell: judge the file as it is
    }
    FileSecurity security = SecurityOf(probe);
    RemoveDirectoryW(probe.c_str());
    return security.error != ERROR_SUCCESS || IsAdministratorsOrSystem(security.owner);
}

} // namespace

bool MakeLockedFolder(const std::wstring &path) {
    Security locked(LockedFolder);
    return locked.descriptor && CreateDirectoryW(path.c_str(), &locked.attributes);
}

DWORD ReplaceLockedFile(const std::wstring &path, std::string_view bytes) {
    Security locked(LockedFile);
    return locked.descriptor ? ReplaceWholeFile(path, bytes, &locked.attributes)
                             : ERROR_INVALID_SECURITY_DESCR;
}

std::string OthersMayWrite(const std::wstring &path, bool *unknown) {
    *unknown = false;
    FileSecurity security = SecurityOf(path);
    if (security.error != ERROR_SUCCESS) {
        return "its owner and DACL cannot be read: " + ErrorText(security.error);
    }
    std::string why;
    if (!IsAdministratorsOrSystem(security.owner)) {
        why = "it is not owned by Administrators or SYSTEM";
    } else if (!security.dacl) {
        why = "it has no DACL, so everyone may write it";
    }
    for (DWORD i = 0; why.empty() && security.dacl && i < security.dacl->AceCount; i++) {
        ACE_HEADER *ace = nullptr;
        if (!GetAce(security.dacl, i, reinterpret_cast<void **>(&ace))) {
            why = "its DACL cannot be read";
        } else if (ace->AceType == ACCESS_ALLOWED_ACE_TYPE && !(ace->AceFlags & INHERIT_ONLY_ACE)) {
            auto *allowed = reinterpret_cast<ACCESS_ALLOWED_ACE *>(ace);
            if ((allowed->Mask & Changes) &&
                !IsAdministratorsOrSystem(reinterpret_cast<PSID>(&allowed->SidStart))) {
                why = "its DACL lets others than Administrators and SYSTEM change it";
            }
        } else if (ace->AceType != ACCESS_DENIED_ACE_TYPE &&
                   ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            why = "its DACL holds an entry of a kind the kit does not judge";
        }
    }
    if (!why.empty() && !KeepsOwner(path)) {
        *unknown = true;
        return "";
    }
    return why;
}

} // namespace kit

// Removing the company's keys, and checking beforehand that they can be saved and restored
// exactly.
#include "registry.h"

#include "console.h"
#include "registry_keys.h"
#include "text.h"

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

using namespace registry;

namespace {

// What the kit needs of every key that is there before it starts: to read it, to make a subkey
// in it (the volatile probe) and to remove it. It makes the keys again itself, as their owner.
constexpr REGSAM CheckedAccess = KEY_READ | KEY_WRITE | DELETE;

// Removes parent\name (path below SOFTWARE) with everything below it, each key opened and
// deleted in view. A symbolic link is left alone: RegDeleteKeyExW would follow it and delete
// what it links to.
bool RemoveTree(const View &view, const ViewKey &parent, const std::wstring &name,
                const std::wstring &path, std::vector<Failure> *failures) {
    ViewKey key;
    LONG status = OpenAsItself(parent, name, KEY_READ, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    auto fail = [&](const std::string &why) {
        failures->push_back({&view, path, KeyIdentity(ViewIndex(view), path), why});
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
        all = RemoveTree(view, key, child, Child(path, child), failures) && all;
    }
    key.key.reset();
    if (!all) {
        return false; // what stays below it is named already
    }
    status = DeleteChild(parent, name);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return fail("cannot remove it: " + Error(status));
    }
    return true;
}

// ---- Checking --------------------------------------------------------------------------------

// Whether a key is volatile: NtQueryKey's KeyFlagsInformation would tell, but Wine 8 answers
// it with STATUS_INVALID_PARAMETER, so a non-volatile probe subkey is made and deleted at once:
// under a volatile key its making fails with ERROR_CHILD_MUST_BE_VOLATILE, on Windows and Wine.
std::string VolatileProblem(const View &view, const ViewKey &key, const std::wstring &path) {
    static LONG counter;
    for (int attempt = 0; attempt < 4; attempt++) {
        std::wstring name = L"kit-volatile-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(InterlockedIncrement(&counter));
        ViewKey probe;
        DWORD disposition = 0;
        LONG status = CreateChild(key, name, KEY_READ, &probe, REG_OPTION_NON_VOLATILE, nullptr,
                                  nullptr, &disposition);
        if (status == ERROR_CHILD_MUST_BE_VOLATILE) {
            return Shown(view, path) + " is volatile (REG_OPTION_VOLATILE)";
        }
        if (status != ERROR_SUCCESS) {
            return Shown(view, path) +
                   ": the kit may not make a subkey in it, to tell whether "
                   "it is volatile: " +
                   Error(status);
        }
        probe.key.reset();
        if (disposition == REG_OPENED_EXISTING_KEY) {
            continue; // someone else's key of that name: another name
        }
        status = DeleteChild(key, name);
        if (status != ERROR_SUCCESS) {
            return Shown(view, Child(path, name)) + ", made to tell whether its parent is " +
                   "volatile, cannot be removed again: " + Error(status);
        }
        return "";
    }
    return Shown(view, path) + ": no free name for a probe subkey to tell whether it is volatile";
}

std::string KeyProblem(const View &view, const ViewKey &parent, const std::wstring &name,
                       const std::wstring &path, bool withSacl) {
    ViewKey key;
    LONG status =
        OpenAsItself(parent, name, CheckedAccess | (withSacl ? ACCESS_SYSTEM_SECURITY : 0), &key);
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
    std::string problem = VolatileProblem(view, key, path);
    for (size_t i = 0; problem.empty() && i < children.size(); i++) {
        problem = KeyProblem(view, key, children[i], Child(path, children[i]), withSacl);
    }
    return problem;
}

} // namespace

bool registry::RemoveCompany(const View &view, std::vector<Failure> *failures) {
    ViewKey software;
    LONG status = OpenSoftware(view, KEY_READ, &software);
    if (status != ERROR_SUCCESS) {
        failures->push_back({&view, Company, KeyIdentity(ViewIndex(view), Company),
                             "cannot open HKLM\\SOFTWARE to remove it: " + Error(status)});
        return false;
    }
    return RemoveTree(view, software, Company, Company, failures);
}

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
        ViewKey software;
        LONG status = OpenSoftware(view, KEY_READ | KEY_CREATE_SUB_KEY, &software);
        if (status != ERROR_SUCCESS) {
            return "HKLM\\SOFTWARE (" + std::string(view.shown) +
                   "): the kit may not make keys in it: " + Error(status);
        }
        std::string problem = KeyProblem(view, software, Company, Company, true);
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

} // namespace kit

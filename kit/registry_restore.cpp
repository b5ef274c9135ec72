// Putting back the company's keys from the kit's text: both views removed, every key and value
// made again, each key's security set, and the result read back and compared with the text.
#include "registry.h"

#include "console.h"
#include "registry_keys.h"
#include "text.h"

#include <sddl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

using namespace registry;

namespace {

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
bool MakeDescriptor(const SavedItem &item, bool withSacl, bool keyHasSacl,
                    SecurityDescriptor *out) {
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
    SavedItem item;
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

// Puts back what a text holds, one step after the other (Run), and tells what is not as it says.
class Restorer {
  public:
    Restorer(const ParsedText &saved, const std::string &source, bool withSacl)
        : saved_(saved), source_(source), withSacl_(withSacl) {}

    // What could not be restored, one line each; empty when the registry matches the text again.
    std::vector<std::string> Run() {
        std::vector<std::string> lines = ViewsLeftAlone();
        RemoveViews();
        MakeViews();
        std::vector<std::string> differences = ReadBack();
        lines.insert(lines.end(), differences.begin(), differences.end());
        return lines;
    }

  private:
    // The keys made in one view by their paths, and the security lines of keys that were made.
    struct Made {
        std::map<std::wstring, ViewKey> keys;
        std::vector<const SavedItem *> secured;
    };

    // Keys by the index of their view and their path.
    using KeySet = std::set<std::pair<size_t, std::wstring>>;

    // The items of saved and now by identity, and the keys one has and the other has not.
    struct Comparison {
        std::map<std::string, const SavedItem *> before, after;
        KeySet missingKeys, extraKeys;
    };

    bool Described(const View &view) const {
        return saved_.described[ViewIndex(view)];
    }

    std::vector<std::string> ViewsLeftAlone() const {
        std::vector<std::string> lines;
        for (const View &view : Views) {
            if (!Described(view)) {
                lines.push_back(Shown(view, Company) + ": " + source_ +
                                " says nothing of it, so it is left as it is");
            }
        }
        return lines;
    }

    void RemoveViews() {
        for (const View &view : Views) {
            if (Described(view)) {
                RemoveCompany(view, &failures_);
            }
        }
    }

    void MakeViews() {
        for (const View &view : Views) {
            if (Described(view) && !saved_.absent[ViewIndex(view)]) {
                Made made = MakeKeysAndValues(view);
                ApplySecurity(made);
            }
        }
    }

    // Every key and value of the view in the text's order, a key's values as soon as it is made.
    Made MakeKeysAndValues(const View &view) {
        Made made;
        std::set<std::wstring> links;
        ViewKey software;
        LONG status = OpenSoftware(view, KEY_CREATE_SUB_KEY, &software);
        for (const SavedItem &item : saved_.items) {
            if (&ViewOf(item) == &view && item.kind == "link") {
                links.insert(item.path);
            }
        }
        for (const SavedItem &item : saved_.items) {
            if (&ViewOf(item) != &view) {
                continue;
            }
            if (item.kind == "key") {
                if (item.path == Company && status != ERROR_SUCCESS) {
                    Fail(item, "cannot open HKLM\\SOFTWARE to make it: " + Error(status));
                } else if (links.count(item.path)) {
                    Fail(item, "it was a symbolic link, and the kit makes no links");
                } else {
                    MakeKey(item, software, &made.keys);
                }
            } else if (item.kind == "value") {
                SetValue(item, made.keys);
            } else if (item.kind == "security" && made.keys.count(item.path)) {
                made.secured.push_back(&item);
            }
        }
        return made;
    }

    // Children before their parents: a restrictive DACL comes last, after everything below it
    // is made through handles that were opened before it.
    void ApplySecurity(const Made &made) {
        for (auto it = made.secured.rbegin(); it != made.secured.rend(); ++it) {
            Secure(**it, made.keys.at((*it)->path).get());
        }
    }

    // Compares the registry as it is now with the saved text: one line a difference, the
    // topmost key only when a key is missing or left over with what is below it.
    std::vector<std::string> ReadBack() const {
        std::optional<std::string> now = SerializeProduct();
        if (!now) {
            return {"the product's registry keys: they cannot be read back after restoring them, "
                    "so whether they match " +
                    source_ + " is not known"};
        }
        ParsedText parsed = Parse(*now, "", nullptr);
        Comparison compared = Compare(parsed);
        std::vector<std::string> lines = NotAsSaved(compared);
        std::vector<std::string> leftOver = LeftOver(parsed, compared);
        lines.insert(lines.end(), leftOver.begin(), leftOver.end());
        return lines;
    }

    Comparison Compare(const ParsedText &now) const {
        Comparison c;
        for (const SavedItem &item : saved_.items) {
            c.before[Identity(item)] = &item;
        }
        for (const SavedItem &item : now.items) {
            if (saved_.described[item.view] && Counted(item)) {
                c.after[Identity(item)] = &item;
            }
        }
        for (const auto &[identity, item] : c.before) {
            if (item->kind == "key" && !c.after.count(identity)) {
                c.missingKeys.insert({item->view, item->path});
            }
        }
        for (const auto &[identity, item] : c.after) {
            if (item->kind == "key" && !c.before.count(identity)) {
                c.extraKeys.insert({item->view, item->path});
            }
        }
        return c;
    }

    // Whether item's key (when self) or a key above it is one of keys.
    static bool Under(const KeySet &keys, const SavedItem &item, bool self) {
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
    }

    // A line for each saved thing that is not there as saved.
    std::vector<std::string> NotAsSaved(const Comparison &c) const {
        std::vector<std::string> lines;
        for (const SavedItem &item : saved_.items) {
            const View &view = ViewOf(item);
            auto found = c.after.find(Identity(item));
            if (item.kind == "absent") {
                if (found == c.after.end()) {
                    lines.push_back(Shown(view, Company) +
                                    ": it was not there when saved, and is there now" +
                                    WhyBelow(view, Company));
                }
                continue;
            }
            if (found != c.after.end() && Same(item, *found->second)) {
                continue;
            }
            if (Under(c.missingKeys, item, item.kind != "key")) {
                continue;
            }
            lines.push_back(Missing(item, found == c.after.end() ? nullptr : found->second));
        }
        return lines;
    }

    // A line for each thing there now that was not there when saved.
    std::vector<std::string> LeftOver(const ParsedText &now, const Comparison &c) const {
        std::vector<std::string> lines;
        for (const SavedItem &item : now.items) {
            std::string identity = Identity(item);
            if (!c.after.count(identity) || c.before.count(identity) || item.kind == "absent" ||
                saved_.absent[item.view] || Under(c.extraKeys, item, item.kind != "key")) {
                continue;
            }
            const View &view = ViewOf(item);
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

    // A C kit's text says nothing of the security and classes: those are not compared then.
    bool Counted(const SavedItem &item) const {
        return !saved_.legacy || item.kind != "security";
    }

    bool Same(const SavedItem &saved, const SavedItem &now) const {
        if (saved.kind == "key" && saved_.legacy) {
            return true;
        }
        return saved.line == now.line;
    }

    // item's key below its parent, made already (or HKLM\SOFTWARE for the company's key).
    void MakeKey(const SavedItem &item, const ViewKey &software,
                 std::map<std::wstring, ViewKey> *made) {
        size_t slash = item.path.rfind(L'\\');
        const ViewKey *parent = &software;
        if (slash != std::wstring::npos) {
            auto found = made->find(item.path.substr(0, slash));
            if (found == made->end()) {
                Fail(item, "its parent key could not be made");
                return;
            }
            parent = &found->second;
        }
        std::wstring name = item.path.substr(slash == std::wstring::npos ? 0 : slash + 1);
        ViewKey key;
        DWORD disposition = 0;
        LONG status = CreateChild(
            *parent, name, KEY_ALL_ACCESS | (withSacl_ ? ACCESS_SYSTEM_SECURITY : 0), &key,
            REG_OPTION_NON_VOLATILE, item.keyClass.empty() ? nullptr : item.keyClass.c_str(),
            nullptr, &disposition);
        if (status != ERROR_SUCCESS) {
            Fail(item, "cannot make it: " + Error(status));
            return;
        }
        (*made)[item.path] = std::move(key);
        if (disposition == REG_OPENED_EXISTING_KEY) {
            Fail(item, "it could not be removed first, so it keeps what it had");
        }
    }

    void SetValue(const SavedItem &item, const std::map<std::wstring, ViewKey> &made) {
        auto key = made.find(item.path);
        if (key == made.end()) {
            return; // the key's own failure tells
        }
        LONG status = RegSetValueExW(key->second.get(), item.name.c_str(), 0, item.type,
                                     item.data.empty() ? nullptr : item.data.data(),
                                     static_cast<DWORD>(item.data.size()));
        if (status != ERROR_SUCCESS) {
            Fail(item, "cannot set it: " + Error(status));
        }
    }

    void Secure(const SavedItem &item, HKEY key) {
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

    void Fail(const SavedItem &item, const std::string &why) {
        failures_.push_back({&ViewOf(item), item.path, Identity(item), why});
    }

    // ": why" of what failed at this line's thing; for a key, or what failed below it.
    std::string Why(const SavedItem &item) const {
        for (const Failure &failure : failures_) {
            if (failure.what == Identity(item)) {
                return ": " + failure.why;
            }
        }
        return item.kind == "key" || item.kind == "absent" ? WhyBelow(ViewOf(item), item.path) : "";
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
    std::string Missing(const SavedItem &saved, const SavedItem *now) const {
        const View &view = ViewOf(saved);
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

    const ParsedText &saved_;
    const std::string &source_;
    bool withSacl_;
    std::vector<Failure> failures_;
};

} // namespace

std::vector<std::string> RestoreProduct(const std::string &text, const std::string &source) {
    std::vector<std::string> problems;
    ParsedText saved = Parse(text, source, &problems);
    Privileges privileges{SecurityPrivilege, RestorePrivilege};
    std::vector<std::string> lines =
        Restorer(saved, source, privileges.Holds(SecurityPrivilege)).Run();
    problems.insert(problems.end(), lines.begin(), lines.end());
    return problems;
}

} // namespace kit

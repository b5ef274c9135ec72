// The company's keys of both views as the kit's text (registry_text.h), written to a file
// before a run and read back from it by --restore.
#include "registry.h"

#include "console.h"
#include "files.h"
#include "locked.h"
#include "registry_keys.h"
#include "text.h"

#include <utility>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

using namespace registry;

namespace {

class Serializer {
  public:
    explicit Serializer(bool withSacl) : withSacl_(withSacl) {}

    // The company key of one view, or "absent".
    bool AddView(const View &view) {
        ViewKey software;
        if (OpenSoftware(view, KEY_READ, &software) != ERROR_SUCCESS) {
            return false;
        }
        ViewKey company;
        LONG status = OpenAsItself(software, Company, KEY_READ, &company);
        if (status == ERROR_FILE_NOT_FOUND) {
            text_ += std::string("absent ") + view.name + "\n";
            return true;
        }
        return status == ERROR_SUCCESS && Key(view, software, Company, Company);
    }

    std::string Text() {
        return std::move(text_);
    }

  private:
    bool Key(const View &view, const ViewKey &parent, const std::wstring &name,
             const std::wstring &path) {
        ViewKey key;
        REGSAM access = KEY_READ | (withSacl_ ? ACCESS_SYSTEM_SECURITY : 0);
        std::wstring keyClass;
        std::string security;
        std::vector<Value> values;
        std::vector<std::wstring> children;
        if (OpenAsItself(parent, name, access, &key) != ERROR_SUCCESS ||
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
            if (!Key(view, key, child, Child(path, child))) {
                return false;
            }
        }
        return true;
    }

    bool withSacl_;
    std::string text_;
};

} // namespace

std::optional<std::string> SerializeProduct() {
    Privileges privileges{SecurityPrivilege};
    Serializer serializer(privileges.Holds(SecurityPrivilege));
    for (const View &view : Views) {
        if (!serializer.AddView(view)) {
            return std::nullopt;
        }
    }
    return std::string(RegistryHeader) + "\n" + serializer.Text();
}

bool SaveProduct(const std::wstring &path, std::string *saved, std::string *why) {
    std::optional<std::string> text = SerializeProduct();
    if (!text) {
        *why = "the product's registry keys cannot be read";
        return false;
    }
    DWORD error = ReplaceLockedFile(path, *text);
    if (error != ERROR_SUCCESS) {
        *why = "cannot write " + Printable(Utf8(path)) + ": " + ErrorText(error);
        return false;
    }
    *saved = std::move(*text);
    return true;
}

std::optional<std::string> ReadSaved(const std::wstring &path, std::string *why) {
    const std::string source = Printable(Utf8(path));
    DWORD error = 0;
    std::optional<std::string> text = ReadWholeFile(path, &error);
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

} // namespace kit

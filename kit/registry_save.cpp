// The company's keys of both views as the kit's text (registry_text.h), written to a file
// before a run and read back from it by --restore.
#include "registry.h"

#include "console.h"
#include "locked.h"
#include "registry_keys.h"
#include "text.h"

#include <utility>

namespace kit {

using namespace registry;

namespace {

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

} // namespace kit

// Registry keys with their view, and values read whole; see registry_key.h.
#include "registry_key.h"

#include <cstring>

namespace winsupport {
namespace {

// A value through query(type, data, size), RegQueryValueEx's way: asked for its size first,
// then read with that size (into a buffer one byte larger, never empty, so that data is never a
// null pointer), again while it grows in between.
template <typename Query> LONG ReadGrowing(Query query, DWORD *type, std::vector<BYTE> *bytes) {
    // The first call passes no buffer, only to learn the value's size.
    DWORD size = 0;
    LONG status = query(type, nullptr, &size);
    // The loop runs at most eight reads. Any status other than success or ERROR_MORE_DATA ends it
    // at once, for example a value that is not there.
    for (int tries = 0; (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && tries < 8;
         tries++) {
        // The extra byte keeps the buffer non-empty even for a 0-byte value, while got still
        // passes only size, the size Windows reported.
        bytes->resize(size + 1);
        DWORD got = size;
        status = query(type, bytes->data(), &got);
        if (status == ERROR_SUCCESS) {
            bytes->resize(got);
            return status;
        }
        // On ERROR_MORE_DATA, got holds the size the value has grown to, and the next try reads
        // with that size.
        size = got;
    }
    // On failure the caller gets no bytes, only the status.
    bytes->clear();
    return status;
}

} // namespace

LONG OpenKey(HKEY root, const std::wstring &path, REGSAM view, REGSAM access, ViewKey *key,
             DWORD options) {
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(root, path.c_str(), options, access | view, &opened);
    // A failed open leaves key empty, but view is still recorded.
    key->key.reset(status == ERROR_SUCCESS ? opened : nullptr);
    key->view = view;
    return status;
}

LONG OpenChild(const ViewKey &parent, const std::wstring &name, REGSAM access, ViewKey *key,
               DWORD options) {
    // The child inherits parent.view, so it is opened in the same registry view.
    return OpenKey(parent.get(), name, parent.view, access, key, options);
}

LONG CreateKey(HKEY root, const std::wstring &path, REGSAM view, REGSAM access, ViewKey *key,
               DWORD options, const wchar_t *keyClass, SECURITY_ATTRIBUTES *security,
               DWORD *disposition) {
    HKEY made = nullptr;
    // RegCreateKeyExW takes the class as a non-const pointer, so the const is cast away.
    LONG status = RegCreateKeyExW(root, path.c_str(), 0, const_cast<wchar_t *>(keyClass), options,
                                  access | view, security, &made, disposition);
    key->key.reset(status == ERROR_SUCCESS ? made : nullptr);
    key->view = view;
    return status;
}

LONG CreateChild(const ViewKey &parent, const std::wstring &name, REGSAM access, ViewKey *key,
                 DWORD options, const wchar_t *keyClass, SECURITY_ATTRIBUTES *security,
                 DWORD *disposition) {
    return CreateKey(parent.get(), name, parent.view, access, key, options, keyClass, security,
                     disposition);
}

LONG DeleteChild(const ViewKey &parent, const std::wstring &name) {
    // The parent's view goes in as samDesired, so the delete reaches the same view the parent was
    // opened in.
    return RegDeleteKeyExW(parent.get(), name.c_str(), parent.view, 0);
}

LONG ReadValue(HKEY key, const std::wstring &name, DWORD *type, std::vector<BYTE> *bytes) {
    return ReadGrowing(
        [&](DWORD *t, BYTE *data, DWORD *size) {
            return RegQueryValueExW(key, name.c_str(), nullptr, t, data, size);
        },
        type, bytes);
}

LONG ReadValueAnsi(HKEY key, const std::string &name, DWORD *type, std::vector<BYTE> *bytes) {
    return ReadGrowing(
        [&](DWORD *t, BYTE *data, DWORD *size) {
            return RegQueryValueExA(key, name.c_str(), nullptr, t, data, size);
        },
        type, bytes);
}

std::wstring ValueText(const std::vector<BYTE> &bytes) {
    // An odd byte count drops the final byte: 7 bytes give 3 UTF-16 units.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    // With no NUL, find returns npos and substr keeps every unit.
    return text.substr(0, text.find(L'\0'));
}

} // namespace winsupport

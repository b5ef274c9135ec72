// The product's registry keys made for a scenario; saving, removing and restoring the company's
// keys are in registry_save.cpp, registry_remove.cpp and registry_restore.cpp.
#include "registry.h"

#include "owners.h"
#include "text.h"

namespace kit {
namespace {

LONG CreateProductKey(REGSAM view, const char *path, UniqueKey *key) {
    HKEY made = nullptr;
    LONG status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | (view ? view : OwnView), nullptr, &made, nullptr);
    key->reset(status == ERROR_SUCCESS ? made : nullptr);
    return status;
}

} // namespace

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

} // namespace kit

// The product's registry keys made for a scenario; saving, removing and restoring the company's
// keys are in registry_save.cpp, registry_remove.cpp and registry_restore.cpp.
#include "registry.h"

#include "registry_key.h"
#include "text.h"

namespace kit {

using namespace winsupport; // the Windows library the kit stands on
namespace {

LONG CreateProductKey(REGSAM view, const char *path, ViewKey *key) {
    return CreateKey(HKEY_LOCAL_MACHINE, Wide(path), view ? view : OwnView, KEY_ALL_ACCESS, key);
}

} // namespace

bool RegisterKeyOnly() {
    ViewKey key;
    return CreateProductKey(OwnView, ProductKey, &key) == ERROR_SUCCESS;
}

bool RegisterValueAt(REGSAM view, const char *keyPath, DWORD type, const void *bytes, DWORD size) {
    ViewKey key;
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

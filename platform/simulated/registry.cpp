// The registry below HKEY_LOCAL_MACHINE: keys and values with a type and raw bytes, queried as
// Windows documents it (ERROR_MORE_DATA with the size needed and the buffer untouched, no
// terminator added), and the handles of open keys. Beside it, for the diagnosis, the other
// registry view and HKEY_CURRENT_USER with its virtual store, which a virtualized read sees first.
#include "machine.h"

#include <cstdio>
#include <cstring>

namespace sim {

// Strips every leading and trailing backslash but keeps inner ones and the case: "\SOFTWARE\X\"
// becomes "SOFTWARE\X". The maps compare keys with letters folded.
std::string KeyPath(const std::string &path) {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '\\') {
        trimmed.pop_back();
    }
    while (!trimmed.empty() && trimmed.front() == '\\') {
        trimmed.erase(trimmed.begin());
    }
    return trimmed;
}

Hive HiveHolding(Hive hive, const std::string &keyPath) {
    const std::string shared =
        Fold("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options");
    std::string path = Fold(KeyPath(keyPath));
    // The prefix must end at a backslash or the path's end, so a sibling key whose name only
    // starts with that text is not shared.
    bool isShared =
        path.rfind(shared, 0) == 0 && (path.size() == shared.size() || path[shared.size()] == '\\');
    // Only the other view is redirected; the current user's hive and the machine's own are
    // returned unchanged.
    return hive == Hive::MachineOtherView && isShared ? Hive::Machine : hive;
}

KeyMap &KeysOf(Hive hive) {
    switch (hive) {
    case Hive::MachineOtherView:
        return M().otherViewKeys;
    case Hive::CurrentUser:
        return M().userKeys;
    // Hive::Machine, and any value not named above, reads the launcher's view.
    default:
        return M().keys;
    }
}

namespace {

// Creates the key and every parent: "A\B\C" adds "A", "A\B" and "A\B\C". operator[] leaves keys
// that already exist, and their values, as they are.
void AddKeyTo(KeyMap &keys, const std::string &keyPath) {
    std::string path = KeyPath(keyPath);
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        keys[path.substr(0, end)];
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

void DumpKeys(const KeyMap &keys, const std::string &prefix, std::string &dump) {
    // Keys and values come out in folded order. Each byte is written as two lowercase hex digits,
    // so a REG_SZ "C" prints as "name type 1: 43 00".
    for (const auto &[path, values] : keys) {
        dump += "[" + prefix + path + "]\n";
        for (const auto &[name, value] : values) {
            dump += name + " type " + std::to_string(value.type) + ":";
            for (std::uint8_t byte : value.bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", byte);
                dump += hex;
            }
            dump += "\n";
        }
    }
}

// The value a read of an open key sees: the virtual store's first, when it has one.
const Value *FindValue(const OpenKey &open, const std::string &name) {
    // The virtual store is tried first, so its value shadows the machine's. An empty path means
    // that side has no key and is skipped. A store key that lacks the value falls through to the
    // machine's key.
    for (const auto &[keys, path] :
         {std::pair{&M().userKeys, open.store}, std::pair{&M().keys, open.path}}) {
        if (path.empty()) {
            continue;
        }
        auto key = keys->find(path);
        if (key == keys->end()) {
            continue;
        }
        auto value = key->second.find(name);
        if (value != key->second.end()) {
            return &value->second;
        }
    }
    return nullptr;
}

} // namespace

void AddKey(const std::string &keyPath) {
    AddKeyTo(M().keys, keyPath);
}

void SetValue(const std::string &keyPath, const std::string &name, DWORD type,
              const std::vector<std::uint8_t> &bytes) {
    SetValue(Hive::Machine, keyPath, name, type, bytes);
}

void SetValue(Hive hive, const std::string &keyPath, const std::string &name, DWORD type,
              const std::vector<std::uint8_t> &bytes) {
    // Redirecting first makes a write through the other view to a shared key land in the machine's
    // own hive. AddKeyTo creates the parents, so they can be opened too.
    hive = HiveHolding(hive, keyPath);
    AddKeyTo(KeysOf(hive), keyPath);
    // A value whose name differs only in case overwrites the existing entry, which keeps its first
    // spelling.
    KeysOf(hive)[KeyPath(keyPath)][name] = Value{type, bytes};
}

void SetStringValue(Hive hive, const std::string &keyPath, const std::string &name,
                    const std::string &text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The terminator is stored and counted: "AB" becomes three bytes.
    bytes.push_back(0);
    SetValue(hive, keyPath, name, REG_SZ, bytes);
}

void SetStartOutcome(const std::string &program, const StartOutcome &outcome) {
    M().startOutcomes[program] = outcome;
}

std::optional<StartOutcome> StartOutcomeOf(const std::string &program) {
    auto found = M().startOutcomes.find(program);
    if (found == M().startOutcomes.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool DeleteValue(Hive hive, const std::string &keyPath, const std::string &name) {
    hive = HiveHolding(hive, keyPath);
    auto key = KeysOf(hive).find(KeyPath(keyPath));
    return key != KeysOf(hive).end() && key->second.erase(name) != 0;
}

bool Virtualized() {
    const WindowsState &windows = M().windows;
    // An EnableLUA or EnableVirtualization that is unset counts as on; an elevated process is
    // never virtualized.
    return windows.enableLua.value_or(1) != 0 && windows.enableVirtualization.value_or(1) != 0 &&
           !windows.elevated;
}

std::string VirtualStoreKey(const std::string &keyPath) {
    std::string path = KeyPath(keyPath);
    const std::string software = "SOFTWARE\\";
    if (Fold(path.substr(0, software.size())) != software) {
        return "";
    }
    std::string rest = path.substr(software.size());
    return "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\" +
           std::string(M().windows.windows64 ? "WOW6432Node\\" : "") + rest;
}

void SetStringValue(const std::string &keyPath, const std::string &name, const std::string &text,
                    DWORD type) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    SetValue(keyPath, name, type, bytes);
}

int OpenKeyCount() {
    return static_cast<int>(M().openKeys.size());
}

std::string RegistryDump() {
    std::string dump;
    DumpKeys(M().keys, "", dump);
    DumpKeys(M().otherViewKeys, "other view: ", dump);
    DumpKeys(M().userKeys, "HKEY_CURRENT_USER\\", dump);
    return dump;
}

DWORD LastOpenOptions() {
    return M().lastOptions;
}

REGSAM LastOpenAccess() {
    return M().lastAccess;
}

// Reads the hive directly, bypassing the virtual store. open is true whenever the key exists, even
// when the value does not; type and bytes then keep their defaults.
StoredValue ReadStoredValue(Hive hive, const std::string &keyPath, const std::string &name) {
    StoredValue stored;
    const KeyMap &keys = KeysOf(HiveHolding(hive, keyPath));
    auto key = keys.find(KeyPath(keyPath));
    if (key == keys.end()) {
        return stored;
    }
    stored.open = true;
    auto value = key->second.find(name);
    if (value != key->second.end()) {
        stored.type = value->second.type;
        stored.bytes = value->second.bytes;
    }
    return stored;
}

} // namespace sim

using sim::M;

extern "C" {

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    sim::Machine &m = M();
    // Options and access are recorded before the fault check, so LastOpenOptions and
    // LastOpenAccess report them even for a failed call.
    m.lastOptions = options;
    m.lastAccess = desired;
    if (sim::Called("RegOpenKeyExA")) {
        return ERROR_ACCESS_DENIED;
    }
    if (key != HKEY_LOCAL_MACHINE || result == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    std::string path = sim::KeyPath(subKey ? subKey : "");
    std::string store = sim::Virtualized() ? sim::VirtualStoreKey(path) : "";
    // The key opens when either the machine's key or its virtual store key exists.
    if (m.keys.find(path) == m.keys.end() &&
        (store.empty() || m.userKeys.find(store) == m.userKeys.end())) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Handles count up from 0x1000 and are not reused until Reset.
    std::uintptr_t handle = m.nextHandle++;
    m.openKeys[handle] = sim::OpenKey{path, desired, store};
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD size) {
    sim::Machine &m = M();
    if (sim::Called("RegQueryValueExA")) {
        return ERROR_ACCESS_DENIED;
    }
    auto open = m.openKeys.find(reinterpret_cast<std::uintptr_t>(key));
    if (open == m.openKeys.end()) {
        return ERROR_INVALID_HANDLE;
    }
    // The access requested at open time must include KEY_QUERY_VALUE.
    if ((open->second.access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    // Data without a size is rejected. A size without data just reports the size the value needs.
    if (reserved != nullptr || (data != nullptr && size == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    const sim::Value *value = sim::FindValue(open->second, name ? name : "");
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    // The type is written before the size check, so the caller receives it even with
    // ERROR_MORE_DATA.
    if (type != nullptr) {
        *type = value->type;
    }
    DWORD needed = static_cast<DWORD>(value->bytes.size());
    if (data != nullptr) {
        // A 3-byte value with *size 2 sets *size to 3 and returns ERROR_MORE_DATA, leaving the
        // buffer untouched.
        if (needed > *size) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed != 0) {
            std::memcpy(data, value->bytes.data(), needed);
        }
    }
    if (size != nullptr) {
        *size = needed;
    }
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
    // With an injected fault the handle stays open and OpenKeyCount still counts it.
    if (sim::Called("RegCloseKey")) {
        return ERROR_ACCESS_DENIED;
    }
    // A second close of the same handle finds nothing to erase and gives ERROR_INVALID_HANDLE.
    return M().openKeys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                     : ERROR_INVALID_HANDLE;
}

} // extern "C"

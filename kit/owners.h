// One owner for each Windows handle and registry key the kit opens: it is closed when its owner
// goes, on every path out of a function.
#ifndef LAUNCH_KIT_OWNERS_H
#define LAUNCH_KIT_OWNERS_H

#include <windows.h>

#include <memory>
#include <type_traits>

namespace kit {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
// A kernel handle; empty for both NULL and INVALID_HANDLE_VALUE (see Valid).
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

inline bool Valid(const UniqueHandle &handle) {
    return handle && handle.get() != INVALID_HANDLE_VALUE;
}

struct KeyCloser {
    void operator()(HKEY key) const {
        RegCloseKey(key);
    }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct FindCloser {
    void operator()(HANDLE search) const {
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
        }
    }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

// Memory that a Windows function gave with LocalAlloc (a converted SID or security descriptor).
struct LocalFreer {
    void operator()(void *memory) const {
        LocalFree(memory);
    }
};
using UniqueLocal = std::unique_ptr<void, LocalFreer>;

// A list of attributes for CreateProcess, deleted when its owner goes (its memory is the caller's).
struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
        DeleteProcThreadAttributeList(list);
    }
};
using UniqueAttributeList = std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter>;

} // namespace kit

#endif

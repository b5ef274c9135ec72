// One owner for each kind of Windows handle, registry key and object the kit and LAUNCHCK open:
// it is closed when its owner goes, on every path out of a function.
#ifndef LAUNCH_WINSUPPORT_OWNERS_H
#define LAUNCH_WINSUPPORT_OWNERS_H

#include <windows.h>

#include <wincrypt.h>

#include <memory>
#include <type_traits>

namespace winsupport {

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

// An activation context that CreateActCtxW made, or FindActCtxSectionStringW handed on.
struct ActCtxReleaser {
    void operator()(HANDLE context) const {
        if (context && context != INVALID_HANDLE_VALUE) {
            ReleaseActCtx(context);
        }
    }
};
using UniqueActCtx = std::unique_ptr<void, ActCtxReleaser>;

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

// A GDI object (a bitmap, a brush), a memory DC, an icon made for the caller.
struct GdiDeleter {
    void operator()(HGDIOBJ object) const {
        DeleteObject(object);
    }
};
using UniqueGdi = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiDeleter>;

struct DcDeleter {
    void operator()(HDC dc) const {
        DeleteDC(dc);
    }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct IconDeleter {
    void operator()(HICON icon) const {
        DestroyIcon(icon);
    }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A window's DC, released to its window when it goes.
class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~WindowDc() {
        if (dc_) {
            ReleaseDC(window_, dc_);
        }
    }
    WindowDc(const WindowDc &) = delete;
    WindowDc &operator=(const WindowDc &) = delete;
    HDC get() const {
        return dc_;
    }

  private:
    HWND window_;
    HDC dc_;
};

// A cryptographic provider and a hash of it ("CryptAcquireContextW", "CryptCreateHash").
struct CryptProviderReleaser {
    void operator()(HCRYPTPROV *provider) const {
        CryptReleaseContext(*provider, 0);
        delete provider;
    }
};
using UniqueCryptProvider = std::unique_ptr<HCRYPTPROV, CryptProviderReleaser>;
struct CryptHashDestroyer {
    void operator()(HCRYPTHASH *hash) const {
        CryptDestroyHash(*hash);
        delete hash;
    }
};
using UniqueCryptHash = std::unique_ptr<HCRYPTHASH, CryptHashDestroyer>;

} // namespace winsupport

#endif

// Whole files read and written; see files.h.
#include "files.h"

#include "owners.h"

#include <algorithm>

namespace winsupport {

namespace {

// The file opened for reading, shared with whoever writes or removes it meanwhile.
UniqueHandle OpenToRead(const std::wstring &path) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// At most size bytes from the file's position, fewer at its end.
std::optional<std::string> ReadFrom(HANDLE file, std::size_t size, DWORD &failed) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    // ReadFile takes at most a DWORD's worth at once; zero bytes read is the end of the file.
    while (got < size) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 24));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + got, chunk, &read, nullptr)) {
            failed = GetLastError();
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        got += read;
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

bool Exists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> ReadFilePart(const std::wstring &path, std::uint64_t offset,
                                        std::size_t size, DWORD *error) {
    DWORD ignored;
    DWORD &failed = error ? *error : ignored;
    failed = ERROR_SUCCESS;
    UniqueHandle file = OpenToRead(path);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!Valid(file) || !SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) {
        failed = GetLastError();
        return std::nullopt;
    }
    return ReadFrom(file.get(), size, failed);
}

std::optional<std::string> ReadWholeFile(const std::wstring &path, DWORD *error,
                                         std::uint64_t limit) {
    DWORD ignored;
    DWORD &failed = error ? *error : ignored;
    failed = ERROR_SUCCESS;
    UniqueHandle file = OpenToRead(path);
    LARGE_INTEGER size;
    if (!Valid(file) || !GetFileSizeEx(file.get(), &size)) {
        failed = GetLastError();
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
        failed = ERROR_FILE_TOO_LARGE;
        return std::nullopt;
    }
    // What the file held when its size was read: a stand-in may still be adding to it.
    return ReadFrom(file.get(), static_cast<std::size_t>(size.QuadPart), failed);
}

namespace {

// The file made with disposition (CREATE_ALWAYS, CREATE_NEW) and written whole.
DWORD Write(const std::wstring &path, std::string_view bytes, SECURITY_ATTRIBUTES *security,
            DWORD disposition) {
    DWORD error = ERROR_SUCCESS;
    {
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, security, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!Valid(file)) {
            return GetLastError();
        }
        std::size_t done = 0;
        while (error == ERROR_SUCCESS && done < bytes.size()) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
            DWORD written = 0;
            if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr)) {
                error = GetLastError();
            } else if (written == 0) {
                error = ERROR_WRITE_FAULT;
            }
            done += written;
        }
        if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) {
            error = GetLastError();
        }
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(path.c_str());
    }
    return error;
}

} // namespace

DWORD WriteWholeFile(const std::wstring &path, std::string_view bytes,
                     SECURITY_ATTRIBUTES *security) {
    return Write(path, bytes, security, CREATE_ALWAYS);
}

DWORD ReplaceWholeFile(const std::wstring &path, std::string_view bytes,
                       SECURITY_ATTRIBUTES *security) {
    // The temporary file is made new: CreateFileW ignores the security it is given when it opens
    // a file that exists ("CreateFileW function"), so one found there (a killed run's, or one
    // somebody else put there) would keep its own, which the move would then give to path.
    std::wstring temporary = path + L".new";
    DeleteFileW(temporary.c_str());
    DWORD error = Write(temporary, bytes, security, CREATE_NEW);
    if (error != ERROR_SUCCESS) {
        return error;
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
    }
    return error;
}

} // namespace winsupport

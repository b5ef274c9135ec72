// Running LAUNCH.EXE as a scenario needs it; see launch.h.
#include "launch.h"

#include "files.h"
#include "kit.h"
#include "process.h"
#include "owners.h"
#include "console.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

namespace {

std::wstring StandinFile;
std::wstring RecordPath;

// How long a start may take before the kit gives up on it. Windows Defender's block at first
// sight can hold a new program for 10 s by default and up to 60 s.
constexpr DWORD EndLimitMs = 90000;

} // namespace

void SetHelperFiles(const std::wstring &standin, const std::wstring &record) {
    StandinFile = standin;
    RecordPath = record;
    SetEnvironmentVariableW(L"LAUNCH_RECORD", RecordPath.c_str());
}

const std::wstring &RecordFile() {
    return RecordPath;
}

std::wstring LongPath(const std::wstring &path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    if (path.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        return L"\\\\?\\" + path;
    }
    return path;
}

bool MakeFolders(const std::wstring &path) {
    // Long enough for the longest install folders, which CreateDirectory refuses as they stand.
    std::wstring full = LongPath(path);
    size_t first = full.size() - path.size() + 3;
    for (size_t i = first; i <= full.size(); i++) {
        if (i == full.size() || full[i] == L'\\') {
            CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
        }
    }
    DWORD attributes = GetFileAttributesW(full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyClean(const std::wstring &from, const std::wstring &to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        return false;
    }
    // The mark of the web: on a file system without streams there is none to delete.
    DeleteFileW((to + L":Zone.Identifier").c_str());
    return true;
}

bool PlaceStandin(const std::string &path) {
    std::wstring wide = Wide(path);
    size_t slash = wide.find_last_of(L'\\');
    if (slash != std::wstring::npos) {
        MakeFolders(wide.substr(0, slash));
    }
    return CopyClean(StandinFile, LongPath(wide));
}

// Tries for ten seconds by the clock: a program that just ended may hold the file a moment.
bool RemoveFile(const std::wstring &path) {
    for (ULONGLONG from = GetTickCount64(); GetTickCount64() - from < 10000; Sleep(100)) {
        if (DeleteFileW(path.c_str())) {
            return true;
        }
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return true;
        }
    }
    return false;
}

std::string Describe(const LaunchEnd &end) {
    switch (end.kind) {
    case LaunchEnd::Ended:
        return "exit code " + std::to_string(static_cast<long>(end.exitCode));
    case LaunchEnd::NotStarted:
        return "could not be started: " + ErrorText(end.error);
    case LaunchEnd::DidNotEnd:
        return "did not end within " + std::to_string(EndLimitMs / 1000) + " s";
    case LaunchEnd::Stopped:
        break;
    }
    return "stopped by the interrupted run";
}

bool RefusedByWindows(const LaunchEnd &end) {
    // A start folder that is missing is the scenario's own doing; every other refusal is of
    // the program: a bad image, a policy, an antivirus, a missing right.
    return end.kind == LaunchEnd::NotStarted && end.error != ERROR_DIRECTORY &&
           end.error != ERROR_PATH_NOT_FOUND;
}

namespace {

// How long a start is tried again after an error that may pass (WorthAnotherTry).
constexpr DWORD StartRetryMs = 10000;

struct BoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM data) {
    auto *search = reinterpret_cast<BoxSearch *>(data);
    char className[64];
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) {
        return TRUE;
    }
    GetClassNameA(window, className, sizeof className);
    if (std::string_view(className) == "#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits, up to limitMs by the clock, for every process that the ended process parentId started:
// a program the launcher started just before it ended may not have written its record yet. Its
// handle, still held by the caller, keeps the number from going to another process meanwhile.
void WaitForChildren(DWORD parentId, DWORD limitMs) {
    ULONGLONG from = GetTickCount64();
    for (const RunningProcess &running : RunningProcesses()) {
        if (running.parent != parentId || running.id == parentId) {
            continue;
        }
        UniqueHandle child(OpenProcess(SYNCHRONIZE, FALSE, running.id));
        ULONGLONG spent = GetTickCount64() - from;
        if (child && spent < limitMs) {
            WaitForSingleObject(child.get(), static_cast<DWORD>(limitMs - spent));
        }
    }
}

} // namespace

std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> running;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!Valid(snapshot)) {
        return running;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        running.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
    return running;
}

LaunchEnd RunLaunchExe(const std::string &launcher, const std::string &commandLine,
                       const std::string &startIn, BoxSeen *box, const std::wstring &picture) {
    *box = BoxSeen{};
    LaunchEnd end;
    ULONGLONG started = GetTickCount64();
    StartRequest request;
    request.program = launcher.c_str();
    request.commandLine = commandLine;
    request.folder = startIn.c_str();
    request.retryMs = StartRetryMs;
    request.stopping = Stopping;
    StartedProcess launch = StartProcess(request);
    end.retried = launch.retried;
    if (launch.error != ERROR_SUCCESS) {
        end.kind = LaunchEnd::NotStarted;
        end.error = launch.error;
        end.milliseconds = static_cast<DWORD>(GetTickCount64() - started);
        return end;
    }
    HANDLE process = launch.process.get();
    // Bounded by the clock: a turn of the loop takes longer than its 50 ms wait when the machine
    // is slow or the box search takes time.
    ULONGLONG waitFrom = GetTickCount64();
    HWND closed = nullptr;
    while (WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
        if (GetTickCount64() - waitFrom > EndLimitMs || Stopping()) {
            TerminateProcess(process, 99);
            WaitForSingleObject(process, 5000);
            end.kind = Stopping() ? LaunchEnd::Stopped : LaunchEnd::DidNotEnd;
            end.milliseconds = static_cast<DWORD>(GetTickCount64() - started);
            return end;
        }
        BoxSearch search{launch.id, nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr || search.found == closed) {
            continue;
        }
        if (box->boxes == 0) {
            Sleep(300); // let it draw before it is read and pictured
            ReadBox(search.found, box);
            if (!picture.empty()) {
                SaveWindowPicture(search.found, picture);
            }
        } else {
            box->boxes++;
        }
        closed = search.found;
        PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    WaitForChildren(launch.id, ChildLimitMs);
    end.kind = LaunchEnd::Ended;
    end.exitCode = exitCode;
    end.milliseconds = static_cast<DWORD>(GetTickCount64() - started);
    return end;
}

namespace {

// The value of the stand-in record's first line "name=...".
std::string Field(const std::string &text, const std::string &name) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (text.compare(at, name.size() + 1, name + "=") == 0) {
            return text.substr(at + name.size() + 1, end - at - name.size() - 1);
        }
        at = end + 1;
    }
    return {};
}

} // namespace

StartRecord ReadRecord(DWORD waitMs) {
    StartRecord record;
    std::string text;
    for (ULONGLONG from = GetTickCount64();;) {
        text = ReadWholeFile(RecordPath).value_or("");
        if (text.find("\nend\n") != std::string::npos || GetTickCount64() - from >= waitMs ||
            Stopping()) {
            break;
        }
        Sleep(50);
    }
    if (text.find("\nend\n") == std::string::npos) {
        return record;
    }
    record.found = true;
    record.program = Field(text, "program");
    record.directory = Field(text, "directory");
    record.commandLine = Field(text, "commandline");
    record.show = Field(text, "show");
    // Only "=A:" to "=Z:" are drive entries; a command prompt passes on "=::=::\" and
    // "=ExitCode=..." too.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (text.compare(at, 6, "entry=") == 0) {
            std::string entry = text.substr(at + 6, end - at - 6);
            bool drive = entry.size() >= 4 && entry[0] == '=' && entry[1] >= 'A' &&
                         entry[1] <= 'Z' && entry[2] == ':' && entry[3] == '=';
            (drive ? record.entries : record.others) += entry + ";";
        }
        at = end + 1;
    }
    return record;
}

Prediction RunDiagnosis(const std::string &diagnosis, const std::string &launcher,
                        const std::string &commandLine, const std::string &startIn,
                        const std::string &report) {
    Prediction prediction;
    // Its own options first, then the launcher's command line as it stands, to the end.
    // A folder in quotes: a backslash before the closing quote would escape it ("D:\\").
    auto quoted = [](const std::string &path) {
        std::string out = "\"" + path;
        for (size_t end = path.size(); end > 0 && path[end - 1] == '\\'; end--) {
            out += '\\';
        }
        return out + "\"";
    };
    std::string line = quoted(diagnosis) + " --launcher " + quoted(launcher) + " --start-in " +
                       quoted(startIn) + " --report " + quoted(report) + " --command-line " +
                       commandLine;
    DeleteFileW(Wide(report).c_str());
    // Its console output is not the kit's: it goes nowhere, and with no console of its own it
    // does not wait for Enter.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle nowhere(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                     nullptr));
    // It inherits that handle and no other ("UpdateProcThreadAttribute function",
    // PROC_THREAD_ATTRIBUTE_HANDLE_LIST): not the report file, not the kit's others.
    HANDLE inherited = nowhere.get();
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        prediction.why = "LAUNCHCK.EXE could not be started: " + ErrorText(GetLastError());
        return prediction;
    }
    UniqueAttributeList listed(list);
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                   sizeof inherited, nullptr, nullptr)) {
        prediction.why = "LAUNCHCK.EXE could not be started: " + ErrorText(GetLastError());
        return prediction;
    }
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError =
        nowhere.get();
    startup.lpAttributeList = list;
    StartRequest request;
    request.program = diagnosis.c_str();
    request.commandLine = line;
    request.folder = startIn.c_str();
    request.startup = &startup.StartupInfo;
    request.flags = EXTENDED_STARTUPINFO_PRESENT;
    request.inheritHandles = true;
    request.retryMs = StartRetryMs;
    request.stopping = Stopping;
    StartedProcess started = StartProcess(request);
    if (started.error != ERROR_SUCCESS) {
        prediction.why = "LAUNCHCK.EXE could not be started: " + ErrorText(started.error);
        return prediction;
    }
    HANDLE process = started.process.get();
    if (WaitForSingleObject(process, EndLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        prediction.why =
            "LAUNCHCK.EXE did not end within " + std::to_string(EndLimitMs / 1000) + " s";
        return prediction;
    }
    std::string said = ReadWholeFile(Wide(report)).value_or("");
    said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
    prediction = ReadPrediction(said);
    if (!prediction.why.empty()) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process, &exitCode);
        prediction.why = "LAUNCHCK.EXE wrote no prediction (" + prediction.why +
                         "; it ended with " + std::to_string(exitCode) + ")";
    }
    return prediction;
}

} // namespace kit

// The simulated machine itself: its state and Reset, the log of calls, fault injection, and the
// journal of what the launcher did (start requests and message boxes, recorded by the operations
// in starts_and_boxes.cpp).
#include "machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim {

// Only the ASCII letters a to z are raised, by 0x20, so "c:\start" becomes "C:\START"; every other
// byte, including any above 0x7F, is left as it is.
std::string Fold(std::string text) {
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 0x20);
        }
    }
    return text;
}

// A function-local static: Reset assigns a fresh Machine into this same object, so references
// taken from M() stay valid across tests.
Machine &M() {
    static Machine machine;
    return machine;
}

void TestError(const std::string &what) {
    std::fprintf(stderr, "simulated Windows: %s\n", what.c_str());
    // abort ends the process at once, without running destructors or atexit handlers.
    std::abort();
}

// Every call is logged and counted, failing or not, and counts start at 1. With nth 2 only the
// second call fails; with fromThenOn also the third and every later one.
bool Called(const char *operation) {
    Machine &m = M();
    m.calls.emplace_back(operation);
    int count = ++m.callCounts[operation];
    auto fault = m.faults.find(operation);
    if (fault == m.faults.end()) {
        return false;
    }
    return count == fault->second.nth || (fault->second.fromThenOn && count > fault->second.nth);
}

void Reset() {
    Machine &m = M();
    // Assigning a fresh Machine clears the keys, logs, call counts and faults; the lines below
    // then build the baseline every test starts from.
    m = Machine();
    m.currentDirectory = "C:\\START";
    AddWithParents(m.folders, "C:\\START");
    AddWithParents(m.folders, "C:\\LAUNCHER");
    AddWithParents(m.folders, "C:\\WINDOWS\\SYSTEM32");
    m.environment["PATH"] = "C:\\WINDOWS\\SYSTEM32;C:\\WINDOWS";
    // MaxCharSize 1 leaves 1252 without lead bytes, and GetCPInfo(1252) succeeds.
    m.codePageInfo[1252] = CPINFO{1, {'?', 0}, {0}};
    m.commandLine = "LAUNCH.EXE";
}

void SetWindowsState(const WindowsState &state) {
    M().windows = state;
}

const WindowsState &GetWindowsState() {
    return M().windows;
}

const std::vector<StartRequest> &Starts() {
    return M().starts;
}

const std::vector<MessageBox> &Boxes() {
    return M().boxes;
}

const std::vector<std::string> &Calls() {
    return M().calls;
}

const std::vector<std::string> &FailableOperations() {
    static const std::vector<std::string> operations = {"GetCPInfo",
                                                        "RegOpenKeyExA",
                                                        "RegQueryValueExA",
                                                        "RegCloseKey",
                                                        "lstrcpyA",
                                                        "SetCurrentDirectoryA",
                                                        "GetCurrentDirectoryA",
                                                        "SetEnvironmentVariableA",
                                                        "wsprintfA",
                                                        "MessageBoxA",
                                                        "WinExec"};
    return operations;
}

// nth counts from the last Reset, calls before FailCall included. A new fault for the same
// operation replaces the old one.
void FailCall(const std::string &operation, int nth, bool fromThenOn) {
    const auto &failable = FailableOperations();
    if (std::find(failable.begin(), failable.end(), operation) == failable.end() || nth < 1) {
        TestError("cannot make " + operation + " fail");
    }
    M().faults[operation] = Fault{nth, fromThenOn};
}

bool SameName(const std::string &a, const std::string &b) {
    return Fold(a) == Fold(b);
}

} // namespace sim

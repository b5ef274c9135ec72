// The kit's world on the machine: a root folder of its own that LAUNCH.EXE, an ANSI program, can
// reach, two drive letters mapped to folders of it (DefineDosDevice, as subst does), a UNC folder
// through the machine's administrative share, and their removal at the end. Nothing that exists
// is touched: the letters are free ones, chosen at run time.
#include "kit.h"

#include "files.h"
#include "launch.h"
#include "locked.h"
#include "machine_facts.h"
#include "owners.h"
#include "console.h"

#include <cstdio>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

World TheWorld;

namespace {

// Deletes a file or a folder with everything in it; what stays is added to *left. A reparse
// point (a junction, a symbolic link, a mount point) is removed as itself and never entered:
// listing it lists its target's files, and deleting those would delete the target's ("Symbolic
// Link Effects on File Systems Functions"). RemoveDirectoryW removes a directory junction
// itself, whatever its target holds ("RemoveDirectoryW function"); DeleteFileW a file link.
// (Wine 8 does not remove a Unix symbolic link to a folder that holds files: error 145, and
// the link is named as left.) attributes are the path's own, as FindFirstFileW reports an entry
// of its folder: never read through a link.
void DeleteTree(const std::wstring &path, DWORD attributes, std::vector<std::string> *left) {
    std::wstring full = LongPath(path);
    auto failed = [&] { left->push_back(Utf8(path) + " (" + ErrorText(GetLastError()) + ")"); };
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(full.c_str())
                                                      : DeleteFileW(full.c_str()))) {
            failed();
        }
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(full.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!DeleteFileW(full.c_str())) {
            failed();
        }
        return;
    }
    size_t before = left->size();
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW((full + L"\\*").c_str(), &found));
    if (search.get() != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                DeleteTree(path + L"\\" + name, found.dwFileAttributes, left);
            }
        } while (FindNextFileW(search.get(), &found));
    }
    search.reset();
    // A folder whose files stay is named by them, not again by itself.
    if (!RemoveDirectoryW(full.c_str()) && left->size() == before) {
        failed();
    }
}

// The same for a path named from outside a folder listing: its attributes as FindFirstFileW
// reports the entry itself (GetFileAttributesW could answer for a link's target).
void DeleteTree(const std::wstring &path, std::vector<std::string> *left) {
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW(LongPath(path).c_str(), &found));
    if (search.get() != INVALID_HANDLE_VALUE) {
        DeleteTree(path, found.dwFileAttributes, left);
    }
}

// Ends every process whose program lies in folder: a launcher still showing its box, or a
// stand-in, after a run that was cut short.
void EndProcessesIn(const std::wstring &folder) {
    for (const RunningProcess &running : RunningProcesses()) {
        UniqueHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                        running.id));
        if (!process) {
            continue;
        }
        std::wstring image(32768, L'\0');
        DWORD size = static_cast<DWORD>(image.size());
        if (!QueryFullProcessImageNameW(process.get(), 0, image.data(), &size)) {
            continue;
        }
        image.resize(size);
        if (image.size() > folder.size() && image[folder.size()] == L'\\' &&
            CompareStringOrdinal(image.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                 static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL) {
            TerminateProcess(process.get(), 99);
            WaitForSingleObject(process.get(), 5000);
        }
    }
}

// Whether a file made in folder can be seen through name (a drive root or a UNC folder). When
// not, *error (if given) holds the error of the call that failed, read at once.
bool Reaches(const std::string &name, const std::string &folder, DWORD *error = nullptr) {
    std::wstring made = Wide(folder) + L"\\kit-probe.txt";
    std::wstring seen = Wide(name) + (name.back() == '\\' ? L"" : L"\\") + L"kit-probe.txt";
    DWORD failed = ERROR_SUCCESS;
    {
        UniqueHandle file(
            CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!Valid(file)) {
            failed = GetLastError();
        }
    }
    if (failed == ERROR_SUCCESS) {
        if (!Exists(seen)) {
            failed = GetLastError();
        }
        DeleteFileW(made.c_str());
    }
    if (error) {
        *error = failed;
    }
    return failed == ERROR_SUCCESS;
}

// Whether a drive letter names nothing at all in this logon session.
bool LetterIsFree(char letter) {
    char device[3] = {letter, ':', 0};
    char target[MAX_PATH];
    return !(GetLogicalDrives() & (1u << (letter - 'A'))) &&
           QueryDosDeviceA(device, target, sizeof target) == 0;
}

void Undefine(char letter, const std::string &folder) {
    char device[3] = {letter, ':', 0};
    DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device, folder.c_str());
}

// Two free letters mapped to folders of the root, and a third free one left unmapped.
void MapDrives() {
    char letters[3];
    int found = 0;
    for (char letter = 'Z'; letter >= 'D' && found < 3; letter--) {
        if (LetterIsFree(letter)) {
            letters[found++] = letter;
        }
    }
    if (found < 3) {
        TheWorld.drivesWhy = "fewer than three free drive letters between D: and Z:";
        return;
    }
    for (int i = 0; i < 2; i++) {
        char device[3] = {letters[i], ':', 0};
        std::string root = std::string(device) + "\\";
        std::string &folder = TheWorld.driveFolders[i];
        folder = TheWorld.root + "\\drive_" + static_cast<char>(letters[i] | 0x20);
        CreateDirectoryW(Wide(folder).c_str(), nullptr);
        if (!DefineDosDeviceA(0, device, folder.c_str())) {
            TheWorld.drivesWhy = std::string("DefineDosDevice cannot map ") + device + " (" +
                                 ErrorText(GetLastError()) + ")";
        } else if (!Reaches(root, folder)) {
            TheWorld.drivesWhy = std::string("DefineDosDevice maps ") + device +
                                 ", but the folder cannot be reached through it (give prepared "
                                 "letters with --drives)";
            Undefine(letters[i], folder);
        } else {
            TheWorld.drives[i] = letters[i];
            continue;
        }
        if (i == 1) { // take back the first letter when the second fails
            Undefine(letters[0], TheWorld.driveFolders[0]);
        }
        TheWorld.drives[0] = TheWorld.drives[1] = 0;
        return;
    }
    TheWorld.drivesDefined = true;
    TheWorld.missing = letters[2];
}

// Letters the caller prepared, "DE" or "D:E:": mapped to empty folders the kit may write into.
bool UseGivenDrives(const char *given, std::string *why) {
    char letters[2];
    int found = 0;
    for (; *given && found < 2; given++) {
        char c = static_cast<char>(*given & ~0x20);
        if (c >= 'A' && c <= 'Z') {
            char root[4] = {c, ':', '\\', 0};
            if (GetFileAttributesA(root) == INVALID_FILE_ATTRIBUTES) {
                *why = std::string("--drives: ") + c + ": cannot be reached";
                return false;
            }
            letters[found++] = c;
        }
    }
    if (found < 2) {
        *why = "--drives needs two drive letters, such as --drives DE";
        return false;
    }
    TheWorld.drives[0] = letters[0];
    TheWorld.drives[1] = letters[1];
    for (char letter = 'Z'; letter >= 'D'; letter--) {
        if (LetterIsFree(letter)) {
            TheWorld.missing = letter;
            break;
        }
    }
    if (!TheWorld.missing) { // shown only for the scenario that needs a letter naming no drive
        TheWorld.drivesWhy = "no free drive letter between D: and Z:";
    }
    return true;
}

// A UNC folder: the one given, or the root's own folder through the administrative share of its
// drive, \\localhost\C$\...
void FindUnc(const char *given) {
    if (given) {
        if (GetFileAttributesA(given) == INVALID_FILE_ATTRIBUTES) {
            TheWorld.uncWhy = std::string("--unc: ") + given + " cannot be reached";
            return;
        }
        TheWorld.unc = given;
        return;
    }
    std::string folder = TheWorld.root + "\\unc";
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    std::string share = std::string("\\\\localhost\\") + TheWorld.root[0] + "$";
    TheWorld.unc = share + TheWorld.root.substr(2) + "\\unc";
    DWORD error = ERROR_SUCCESS;
    if (!Reaches(TheWorld.unc, folder, &error)) {
        TheWorld.uncWhy =
            "the administrative share " + share + " is not reachable (" + ErrorText(error) + ")";
        TheWorld.unc.clear();
    }
}

// One character of the ANSI code page in two bytes, as those bytes: the first, from the
// unified ideographs on, that the code page turns into two bytes and back into itself.
std::string TwoByteCharacter(wchar_t from, bool (*fits)(const std::string &)) {
    for (wchar_t c = from; c < 0xA000; c++) {
        bool exact = false;
        std::string bytes = Ansi(std::wstring_view(&c, 1), &exact);
        if (exact && bytes.size() == 2 && fits(bytes) && Wide(bytes) == std::wstring(1, c)) {
            return bytes;
        }
    }
    return {};
}

// A start folder of two-byte characters below the root: under MAX_PATH in characters but over
// 261 bytes, so that LAUNCH.EXE's buffer cannot hold the directory after Windows entered it. In
// parts of at most 50 characters (a Unix file name, under Wine, holds at most 255 bytes).
void MakeWideStart() {
    if (!TheWorld.leadByte81) {
        TheWorld.wideWhy = "needs a double-byte ANSI code page; this machine's is " +
                           std::to_string(TheWorld.codePage);
        return;
    }
    std::string character = TwoByteCharacter(0x4E00, [](const std::string &) { return true; });
    std::string folder = TheWorld.root + "\\wide";
    size_t characters = folder.size(); // the root is ASCII or single bytes so far, or longer
    while (characters + 1 + 50 <= 240) {
        folder += '\\';
        for (int j = 0; j < 50; j++) {
            folder += character;
        }
        characters += 51;
    }
    if (character.empty() || folder.size() <= 261 || Wide(folder).size() >= MAX_PATH - 2) {
        TheWorld.wideWhy = "the root folder " + Printable(TheWorld.root) +
                           " is too long to build such a start folder under it";
        return;
    }
    TheWorld.wideStart = folder;
}

// A folder name of one two-byte character whose second byte is 0x5C, a backslash.
void FindTrailByteFolder() {
    if (!TheWorld.leadByte81) {
        TheWorld.trailWhy = "needs a double-byte ANSI code page; this machine's is " +
                            std::to_string(TheWorld.codePage);
        return;
    }
    TheWorld.trailFolder =
        TwoByteCharacter(0x4E00, [](const std::string &bytes) { return bytes[1] == '\\'; });
    if (TheWorld.trailFolder.empty()) {
        TheWorld.trailWhy = "code page " + std::to_string(TheWorld.codePage) +
                            " has no two-byte character whose second byte is 0x5C";
    }
}

// The folder for temporary files by its long name, ending in a backslash; "" when there is none.
std::wstring TempFolder() {
    std::wstring temp(32768, L'\0');
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    std::wstring full(32768, L'\0');
    DWORD fullLength = GetLongPathNameW(temp.c_str(), full.data(), 32768);
    if (!temp.empty() && fullLength && fullLength < full.size()) {
        temp = full.substr(0, fullLength);
    }
    return temp;
}

// The system drive's root, "C:\".
std::wstring SystemDriveRoot() {
    wchar_t system[MAX_PATH] = L"C:";
    GetEnvironmentVariableW(L"SystemDrive", system, MAX_PATH);
    return std::wstring(system) + L"\\";
}

bool SameText(const std::wstring &a, const std::wstring &b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether path names a root as MakeRoot makes them: "launch-kit-" and a number, in the folder
// for temporary files or at the system drive's root.
bool KitRoot(const std::wstring &path) {
    size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) {
        return false;
    }
    std::wstring place = path.substr(0, slash + 1), name = path.substr(slash + 1);
    const std::wstring prefix = L"launch-kit-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of(L"0123456789", prefix.size()) != std::wstring::npos) {
        return false;
    }
    std::wstring temp = TempFolder();
    return (!temp.empty() && SameText(place, temp)) || SameText(place, SystemDriveRoot());
}

// The root: a folder of the kit's own under %TEMP% when LAUNCH.EXE can name it in the ANSI code
// page, else below the system drive's root (a profile folder whose name has characters outside
// the ANSI code page gives a %TEMP% that no ANSI program can reach). Locked (locked.h): the kit
// runs what it copies there as an administrator.
bool MakeRoot(std::string *why) {
    std::wstring name = L"launch-kit-" + std::to_wstring(GetCurrentProcessId());
    std::wstring temp = TempFolder();
    size_t length = temp.size();
    bool exact = false;
    std::string ansi = Ansi(temp, &exact);
    if (length && exact && ansi.size() > 2 && ansi[1] == ':' && ansi.size() < 100) {
        TheWorld.root = ansi + Ansi(name);
    } else {
        TheWorld.root = Ansi(SystemDriveRoot()) + Ansi(name);
        TheWorld.rootWhy =
            !length  ? "there is no folder for temporary files"
            : !exact ? "the folder for temporary files " + Utf8(temp) +
                           " cannot be named in the ANSI code page"
            : ansi.size() >= 100
                ? "the folder for temporary files " + Utf8(temp) + " is too long"
                : "the folder for temporary files " + Utf8(temp) + " is not on a drive";
    }
    if (!MakeLockedFolder(Wide(TheWorld.root))) {
        *why = "cannot make the folder " + Printable(TheWorld.root) + " (" +
               ErrorText(GetLastError()) + ")";
        TheWorld.root.clear();
        return false;
    }
    return true;
}

} // namespace

bool RemoveTree(const std::wstring &path, std::vector<std::string> *left) {
    // Tried again for five seconds by the clock, as a file is (RemoveFile): a program that just
    // ended, or one run from the administrative share, may hold its file a moment longer.
    std::vector<std::string> stayed;
    for (ULONGLONG from = GetTickCount64();; Sleep(200)) {
        EndProcessesIn(path);
        stayed.clear();
        DeleteTree(path, &stayed);
        if (stayed.empty() || GetTickCount64() - from >= 5000) {
            break;
        }
    }
    if (left) {
        left->insert(left->end(), stayed.begin(), stayed.end());
    }
    return stayed.empty();
}

bool SetUpWorld(const char *givenDrives, const char *givenUnc, std::string *why) {
    MachineFacts facts = ReadMachineFacts();
    TheWorld.codePage = facts.codePage;
    TheWorld.leadByte81 = facts.leadByte81;
    TheWorld.windows64 = facts.windows64;
    if (!MakeRoot(why)) {
        return false;
    }
    if (givenDrives) {
        if (!UseGivenDrives(givenDrives, why)) {
            return false;
        }
    } else {
        MapDrives();
    }
    FindUnc(givenUnc);
    MakeWideStart();
    FindTrailByteFolder();
    return true;
}

void TearDownWorld(std::vector<std::string> *left) {
    if (TheWorld.drivesDefined) {
        for (int i = 0; i < 2; i++) {
            Undefine(TheWorld.drives[i], TheWorld.driveFolders[i]);
        }
        TheWorld.drivesDefined = false;
    }
    if (!TheWorld.root.empty()) {
        RemoveTree(Wide(TheWorld.root), left);
        TheWorld.root.clear();
    }
}

bool WriteLeftovers(const std::wstring &path, DWORD *error) {
    std::string text;
    // In the order of their removal: what lies on the letters, the letters, the root. Paths
    // are UTF-8, whatever the code page.
    ListScenarioFiles([&](const std::string &tree) { text += "tree " + Utf8(Wide(tree)) + "\n"; });
    for (int i = 0; TheWorld.drivesDefined && i < 2; i++) {
        text += std::string("define ") + TheWorld.drives[i] + ": " +
                Utf8(Wide(TheWorld.driveFolders[i])) + "\n";
    }
    text += "tree " + Utf8(Wide(TheWorld.root)) + "\n";
    *error = ReplaceLockedFile(path, text);
    return *error == ERROR_SUCCESS;
}

namespace {

// A folder "drive_<letter>" of a root of the kit's, as MapDrives makes them for that letter.
bool DriveFolder(const std::wstring &device, const std::wstring &folder) {
    size_t slash = folder.find_last_of(L'\\');
    return device.size() == 2 && device[1] == L':' && slash != std::wstring::npos &&
           SameText(folder.substr(slash + 1), L"drive_" + device.substr(0, 1)) &&
           KitRoot(folder.substr(0, slash));
}

} // namespace

std::string ReadLeftovers(const std::wstring &path, std::vector<Leftover> *leftovers) {
    leftovers->clear();
    std::string text = ReadWholeFile(path).value_or("");
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        number++;
        Leftover leftover;
        if (line.rfind("tree ", 0) == 0) {
            leftover.tree = FromUtf8(line.substr(5));
        } else if (line.rfind("define ", 0) == 0 && line.size() > 10 && line[9] == ' ') {
            leftover.device = FromUtf8(line.substr(7, 2));
            leftover.folder = FromUtf8(line.substr(10));
        }
        bool made = !leftover.tree.empty() ? KitRoot(leftover.tree) || IsScenarioTree(leftover.tree)
                                           : DriveFolder(leftover.device, leftover.folder);
        if (!made) {
            leftovers->clear();
            return "line " + std::to_string(number) + " of " + Utf8(path) + " names " +
                   Printable(line) + ", which is not of the kit's making";
        }
        leftovers->push_back(leftover);
    }
    return "";
}

void RemoveLeftovers(const std::vector<Leftover> &leftovers, const std::wstring &path,
                     std::vector<std::string> *left) {
    size_t before = left->size();
    for (const Leftover &leftover : leftovers) {
        if (!leftover.tree.empty()) {
            RemoveTree(leftover.tree, left);
        } else {
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                             leftover.device.c_str(), leftover.folder.c_str());
        }
    }
    if (left->size() == before) {
        DeleteFileW(path.c_str());
    }
}

} // namespace kit

// The LAUNCH.EXE test kit: the end-to-end scenarios of the launcher as one program that a person
// runs on their own Windows machine, and that the Wine runs use in the same way.
// Test kit only: C++ with mingw-w64's runtime, never part of LAUNCH.EXE.
#ifndef LAUNCH_KIT_H
#define LAUNCH_KIT_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kit {

// What the kit set up for the run, filled in at run time; the scenario table names it by
// placeholders (see scenarios.cpp). A part that could not be set up has its reason instead.
// Paths that LAUNCH.EXE sees are ANSI bytes; the kit's own files are wide paths.
struct World {
    std::wstring kitFolder;     // where kit.exe lies: its report, picture and parts
    std::string root;           // a folder of its own that the ANSI launcher can reach: %R
    std::string rootWhy;        // why it is not under %TEMP%, or ""
    std::wstring launcher;      // the LAUNCH.EXE tested, as given
    std::wstring standin;       // the stand-in beside the kit
    std::wstring diagnosis;     // LAUNCHCK.EXE beside the kit, checked in every scenario
    char drives[2] = {0, 0};    // two drive letters mapped to folders of the root: %E, %D
    char missing = 0;           // a letter that names no drive: %Q
    bool drivesDefined = false; // the kit defined the letters and removes them
    std::string driveFolders[2];
    std::string drivesWhy; // why the drive scenarios are skipped, or ""
    std::string unc;       // a UNC folder the kit may write into: %U
    std::string uncWhy;
    std::string wideStart; // a start folder longer than 261 bytes of two-byte characters: %W
    std::string wideWhy;
    std::string trailFolder; // a folder name of one two-byte character whose second byte is
                             // 0x5C, a backslash: %T
    std::string trailWhy;
    bool windows64 = false;  // 64-bit Windows: two registry views
    UINT codePage = 0;       // the ANSI code page
    bool leadByte81 = false; // 0x81 begins a two-byte character in it
};

extern World TheWorld;

// Set once the run is to stop (Ctrl+C, a closing console): the scenarios stop, and the waits for
// LAUNCH.EXE, its stand-ins and their records end early. The clean-up's own waits are bounded by
// the clock.
bool Stopping();

// Held while a scenario changes the product's keys, and while they are restored: a closing
// console restores them from another thread, and after that no scenario may change them again.
// The holder calls RegistryRestored() first; true means: leave the keys alone.
struct RegistryGuard {
    RegistryGuard();
    ~RegistryGuard();
    RegistryGuard(const RegistryGuard &) = delete;
    RegistryGuard &operator=(const RegistryGuard &) = delete;
};
bool RegistryRestored();

// world.cpp: the root folder, the drive letters and the UNC folder, and their removal.
bool SetUpWorld(const char *givenDrives, const char *givenUnc, std::string *why);
// Removes what SetUpWorld made; adds what could not be removed to *left.
void TearDownWorld(std::vector<std::string> *left);
// Ends every process whose program lies in the tree, then deletes it, trying again for a few
// seconds while something of it stays; false when something still does (a file held open, for
// instance), named in *left when given.
bool RemoveTree(const std::wstring &path, std::vector<std::string> *left = nullptr);
// The file that lists what a run leaves on the machine until its end (the root, the drive letters
// and what lies on them), so that --restore can remove it after a run that was killed.
// False with Windows' error in *error.
bool WriteLeftovers(const std::wstring &path, DWORD *error);
// One line of that list: a tree to remove, or a drive letter to take back from folder.
struct Leftover {
    std::wstring tree;
    std::wstring device, folder;
};
// Reads the list at path (none: an empty list) and checks every line against what the kit
// makes: a root of its own, "launch-kit-<n>" in the folder for temporary files or at the
// system drive's root; a drive letter mapped to a folder "drive_<letter>" of such a root; what
// the scenarios put on drive letters and the UNC folder (IsScenarioTree). Returns "" with the
// lines in *leftovers, or the first line that names something else, and what it names.
std::string ReadLeftovers(const std::wstring &path, std::vector<Leftover> *leftovers);
// Removes what ReadLeftovers read, then the list itself when nothing stays.
void RemoveLeftovers(const std::vector<Leftover> &leftovers, const std::wstring &path,
                     std::vector<std::string> *left);

// system.cpp: what the report tells of the machine (machine_facts.h), and the check of the
// image.
std::string ImageProblem(const std::wstring &path); // "" for a PE32 or PE32+ GUI image
void DescribeMachine();
std::string FileSha256(const std::wstring &path); // "" when it cannot be read

// scenarios.cpp
struct Tally {
    int passed = 0, failed = 0, skipped = 0;
};
// Places the stand-ins every scenario may use. True on success.
bool PrepareScenarios();
// Runs every scenario, or those of one group or the one named "GROUP/NAME"; stops early when
// the run is stopping, or when Windows refuses to start LAUNCH.EXE at all (*refused is then
// set). Returns how many were selected.
int RunScenarios(const char *only, const std::wstring &picture, Tally *tally, bool *refused);
// The first item of --only's list that names no group and no scenario, or "" when each names
// one: a mistyped name would otherwise leave its scenarios out of a run that passes.
std::string UnnamedInOnly(const char *only);
// What PrepareScenarios puts on the drive letters and the UNC folder.
void ListScenarioFiles(const std::function<void(const std::string &)> &each);
void RemoveScenarioFiles(std::vector<std::string> *left);
// Whether path is one of those, on some drive letter or UNC folder.
bool IsScenarioTree(const std::wstring &path);

} // namespace kit

#endif

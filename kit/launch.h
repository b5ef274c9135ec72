// Running LAUNCH.EXE as a scenario needs it: the stand-in program placed where the product's
// programs would lie, the launcher started with an exact command line in an exact folder, its
// box read and closed, and the record that the stand-in leaves.
#ifndef LAUNCH_KIT_LAUNCH_H
#define LAUNCH_KIT_LAUNCH_H

#include "box.h"
#include "prediction.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

// The stand-in that PlaceStandin copies, and the file it records into (the stand-ins find it
// through the environment variable LAUNCH_RECORD, set here too).
void SetHelperFiles(const std::wstring &standin, const std::wstring &record);
const std::wstring &RecordFile();

// A path that the W functions take beyond MAX_PATH ("\\?\C:\..." or "\\?\UNC\...").
std::wstring LongPath(const std::wstring &path);
// Makes a folder and its parents. True when it is there.
bool MakeFolders(const std::wstring &path);
// Copies a file without the mark of the web: a downloaded kit's files carry a Zone.Identifier
// stream, which CopyFile copies too.
bool CopyClean(const std::wstring &from, const std::wstring &to);
// Copies the stand-in to an ANSI path, making its folder.
bool PlaceStandin(const std::string &path);
// Deletes a file, waiting up to ten seconds while it is in use: a stand-in that wrote its record
// may still be ending. True when the file is gone.
bool RemoveFile(const std::wstring &path);

// How a start of LAUNCH.EXE ended.
struct LaunchEnd {
    enum Kind { Ended, NotStarted, DidNotEnd, Stopped } kind = Ended;
    DWORD exitCode = 0;     // when Ended
    DWORD error = 0;        // when NotStarted: CreateProcess's error
    DWORD milliseconds = 0; // from the start request to the end
    DWORD retried = 0;      // a start error that a later try overcame, or 0
};
// "exit code 0", "could not be started: error 193 (...)", "did not end within 60 s".
std::string Describe(const LaunchEnd &end);
// Whether Windows refused the program itself (not the kit's folder or command line).
bool RefusedByWindows(const LaunchEnd &end);

// How long a program that the launcher started is waited for once the launcher has ended.
inline constexpr DWORD ChildLimitMs = 10000;
// Starts the launcher (an ANSI path) with exactly this command line in folder startIn, closes
// with OK every box it shows, and waits for it to end, and for what it started to end too (up to
// ChildLimitMs). A picture of the first box goes to
// picture, if not empty.
LaunchEnd RunLaunchExe(const std::string &launcher, const std::string &commandLine,
                       const std::string &startIn, BoxSeen *box, const std::wstring &picture);

struct StartRecord {
    bool found = false;
    std::string program, directory, commandLine, show;
    std::string entries; // the drive entries =A: to =Z:, "=E:=E:\PROD\X;"
    std::string others;  // every other entry that begins with "=" (a command prompt's =::)
};
// Reads what the started stand-in recorded, waiting up to waitMs for it to finish writing.
StartRecord ReadRecord(DWORD waitMs);

// What LAUNCHCK.EXE, the diagnosis, says LAUNCH.EXE will do with this command line in this
// folder, from the record at the end of its report (prediction.h).
Prediction RunDiagnosis(const std::string &diagnosis, const std::string &launcher,
                        const std::string &commandLine, const std::string &startIn,
                        const std::string &report);

// The processes running now, each by its id and its parent's (a snapshot: empty when none could
// be taken).
struct RunningProcess {
    DWORD id;
    DWORD parent;
};
std::vector<RunningProcess> RunningProcesses();

} // namespace kit

#endif

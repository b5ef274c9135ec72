// Every code LAUNCHCK reports, in one table: the name the checks raise it by, the identifier
// shown on its line and listed in docs/findings.md ("LC" and three digits, the first its family),
// its family, whether it is a Problem, a Note, or either as the machine decides, and what it
// finds in a few words. The family is the file of checks that raises it: 1 registration.cpp,
// 2 folder.cpp, 3 and 7 program.cpp, 4 loader.cpp, 5 elevation.cpp, 6 policy.cpp,
// 8 leftovers.cpp.
#ifndef LAUNCH_DIAGNOSIS_CODES_H
#define LAUNCH_DIAGNOSIS_CODES_H

#include <cstddef>

namespace diag {

enum class Code {
    OnlyInOtherView,
    NotRegistered,
    KeyUnreadable,
    NoAppPath,
    AppPathTooLong,
    OtherViewDiffers,
    StoreCopyRead,
    StoreCopyUnread,
    FolderEmpty,
    FolderOnUnseenDrive,
    FolderMissing,
    FolderIsFile,
    FolderNotEntered,
    FolderTooLong,
    FolderNameOutsideCodePage,
    CurrentDirectoryLeftOut,
    ProgramPathTooLong,
    SetupNotFound,
    ProgramNotFound,
    CannotRun,
    MayNotRun,
    StrayCopy,
    NoActivationContext,
    DllMissing,
    AssemblyLacksDll,
    ApiSetMissing,
    ExtensionSetMissing,
    ElevationRefused,
    ElevationMayBeRefused,
    DebuggerSet,
    RunAsAdminLayer,
    OtherLayer,
    SoftwareRestriction,
    AppLockerRules,
    SmartAppControl,
    MarkOfTheWeb,
    StartRefused,
    EndedWithError,
    EndedAtOnce,
    UnseenWindowStation,
    UnderWine,
    RanElevated,
};

// A Problem stands in the way, a Note does not; ProblemOrNote is either, as the finding says.
enum class Kind { Problem, Note, ProblemOrNote };

struct CodeEntry {
    Code code;
    const char *id;
    int family;
    Kind kind;
    const char *title;
};

inline constexpr CodeEntry Codes[] = {
    {Code::OnlyInOtherView, "LC101", 1, Kind::Problem, "AppPath only in the other view"},
    {Code::NotRegistered, "LC102", 1, Kind::Problem, "the product's key does not exist"},
    {Code::KeyUnreadable, "LC103", 1, Kind::Problem, "the key cannot be read"},
    {Code::NoAppPath, "LC104", 1, Kind::Problem, "the key holds no AppPath"},
    {Code::AppPathTooLong, "LC105", 1, Kind::Problem, "AppPath too long"},
    {Code::OtherViewDiffers, "LC106", 1, Kind::Note, "another AppPath in the other view"},
    {Code::StoreCopyRead, "LC110", 1, Kind::ProblemOrNote, "a copy in the virtual store"},
    {Code::StoreCopyUnread, "LC111", 1, Kind::Note, "a copy in the store nothing reads"},
    {Code::FolderEmpty, "LC201", 2, Kind::Problem, "AppPath empty"},
    {Code::FolderOnUnseenDrive, "LC202", 2, Kind::Note, "a drive this elevated run lacks"},
    {Code::FolderMissing, "LC203", 2, Kind::Problem, "the folder does not exist"},
    {Code::FolderIsFile, "LC204", 2, Kind::Problem, "the folder is a file"},
    {Code::FolderNotEntered, "LC205", 2, Kind::Problem, "Windows does not enter the folder"},
    {Code::FolderTooLong, "LC206", 2, Kind::Problem, "the folder's path too long"},
    {Code::FolderNameOutsideCodePage, "LC207", 2, Kind::Problem,
     "a folder name outside the code page"},
    {Code::CurrentDirectoryLeftOut, "LC301", 3, Kind::Problem,
     "the current directory left out of the search"},
    {Code::ProgramPathTooLong, "LC302", 3, Kind::Problem, "the program's path too long"},
    {Code::SetupNotFound, "LC303", 3, Kind::Problem, "setup not found"},
    {Code::ProgramNotFound, "LC304", 3, Kind::Problem, "the program not found"},
    {Code::CannotRun, "LC305", 3, Kind::Problem, "Windows cannot run the file"},
    {Code::MayNotRun, "LC306", 3, Kind::Problem, "the user may not run the file"},
    {Code::StrayCopy, "LC307", 3, Kind::Note, "another copy starts first"},
    {Code::NoActivationContext, "LC401", 4, Kind::Problem, "no activation context"},
    {Code::DllMissing, "LC402", 4, Kind::Problem, "a DLL found nowhere"},
    {Code::AssemblyLacksDll, "LC403", 4, Kind::Problem, "an assembly lacks its DLL"},
    {Code::ApiSetMissing, "LC404", 4, Kind::Problem, "an API set this Windows lacks"},
    {Code::ExtensionSetMissing, "LC405", 4, Kind::Note, "an extension set this Windows lacks"},
    {Code::ElevationRefused, "LC501", 5, Kind::Problem, "refused without elevation"},
    {Code::ElevationMayBeRefused, "LC502", 5, Kind::Note, "may be refused without elevation"},
    {Code::DebuggerSet, "LC601", 6, Kind::ProblemOrNote, "a Debugger set"},
    {Code::RunAsAdminLayer, "LC602", 6, Kind::ProblemOrNote, "a RUNASADMIN layer"},
    {Code::OtherLayer, "LC603", 6, Kind::Note, "another compatibility layer"},
    {Code::SoftwareRestriction, "LC604", 6, Kind::Note, "Software Restriction Policies"},
    {Code::AppLockerRules, "LC605", 6, Kind::Note, "AppLocker rules"},
    {Code::SmartAppControl, "LC606", 6, Kind::Note, "Smart App Control on"},
    {Code::MarkOfTheWeb, "LC607", 6, Kind::Note, "LAUNCH.EXE marked as downloaded"},
    {Code::StartRefused, "LC701", 7, Kind::Problem, "the start refused"},
    {Code::EndedWithError, "LC702", 7, Kind::Problem, "ended at once with an NTSTATUS error"},
    {Code::EndedAtOnce, "LC703", 7, Kind::Note, "ended at once with its own code"},
    {Code::UnseenWindowStation, "LC801", 8, Kind::Note, "a window station nobody sees"},
    {Code::UnderWine, "LC802", 8, Kind::Note, "ran under Wine"},
    {Code::RanElevated, "LC803", 8, Kind::Note, "ran elevated"},
};

// The table holds each code once, at the place of its value, so that a code finds its entry.
constexpr bool EachCodeAtItsPlace() {
    std::size_t place = 0;
    for (const CodeEntry &entry : Codes) {
        if (static_cast<std::size_t>(entry.code) != place++) {
            return false;
        }
    }
    return place == static_cast<std::size_t>(Code::RanElevated) + 1;
}
static_assert(EachCodeAtItsPlace(), "Codes lists every Code once, in the enum's order");

constexpr const CodeEntry &EntryOf(Code code) {
    return Codes[static_cast<std::size_t>(code)];
}

// "LC203"
constexpr const char *Id(Code code) {
    return EntryOf(code).id;
}

} // namespace diag

#endif

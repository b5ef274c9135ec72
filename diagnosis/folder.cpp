// The registered folder, when LAUNCH.EXE shows its box (LC2xx).
#include "checks.h"

namespace diag {
namespace {

// AppPath names a folder that exists, but LAUNCH.EXE, reading AppPath through the ANSI code page
// ("RegQueryValueExA function"), gets another name: a character the code page lacks arrives as
// its nearest one or '?'. The folder's short name, where the volume has one and the code page
// holds it, is a name LAUNCH.EXE reads back unchanged.
bool UnreadableName(Diagnosis &d) {
    const std::string &stored = d.storedFolder;
    if (!d.unreadableName || !d.unreadableName->state.exists || !d.unreadableName->state.folder) {
        return false;
    }
    Finding finding{Code::FolderNameOutsideCodePage, true,
                    "AppPath names the folder " + Shown(stored) +
                        ", whose name holds characters the ANSI code page (" +
                        std::to_string(d.machine.codePage) +
                        ") lacks. LAUNCH.EXE, an ANSI program, reads it as " +
                        Shown(d.installFolder) + ", which Windows does not enter.",
                    "Install the product into a folder whose name the code page holds."};
    const std::string &shortName = d.unreadableName->shortName;
    if (!shortName.empty() && shortName != stored && d.unreadableName->shortNameRead) {
        finding.todo += " Or make AppPath name the folder by its short name, " + Shown(shortName) +
                        ", which LAUNCH.EXE reads unchanged.";
        AddRegAdd(finding, d, shortName);
    }
    d.findings.push_back(finding);
    return true;
}

// A folder the box comes for that reinstalling mends, or the command that names a folder
// holding the program.
Finding Reinstall(const Diagnosis &d, Code code, const std::string &problem) {
    Finding finding{code, true, problem};
    AddFolderFix(finding, d, "Reinstall the product.");
    return finding;
}

} // namespace

void FolderFindings(Diagnosis &d) {
    if (UnreadableName(d)) {
        return;
    }
    std::string folder = Shown(d.installFolder);
    if (d.installFolder.empty()) {
        d.findings.push_back(
            Reinstall(d, Code::FolderEmpty, "AppPath is empty: it names no folder."));
    } else if (!d.folderState.exists && d.machine.elevated && DriveLetterOf(d.installFolder) &&
               d.folderDrive == DriveNoRoot) {
        // A drive mapped in the user's session (a network drive, subst) is not seen by an
        // elevated program: whether the folder exists for a double-click is unknown here.
        d.findings.push_back(
            {Code::FolderOnUnseenDrive, false,
             std::string("The registered folder ") + folder + " is on " +
                 DriveLetterOf(d.installFolder) +
                 ":, which names no drive for this elevated run. A drive mapped in the "
                 "user's session (a network drive, or subst) is not seen by programs "
                 "run elevated, so whether it is there for a double-click is unknown.",
             "Run LAUNCHCK again from a command prompt that is not elevated, as the user who has "
             "the problem."});
    } else if (!d.folderState.exists &&
               (d.folderState.error == ERROR_FILE_NOT_FOUND || d.folderState.error == 3)) {
        d.findings.push_back(Reinstall(d, Code::FolderMissing,
                                       "The registered folder " + folder + " does not exist."));
    } else if (d.folderState.exists && !d.folderState.folder) {
        d.findings.push_back(
            Reinstall(d, Code::FolderIsFile,
                      "The registered folder " + folder + " is a file, not a folder."));
    } else if (d.enterError != 0) {
        std::string problem = "Windows does not enter the registered folder " + folder + ": " +
                              ErrorText(d.enterError) + ".";
        if (d.enterError == ERROR_ACCESS_DENIED) {
            d.findings.push_back(
                {Code::FolderNotEntered, true, problem,
                 "Let users list the folder (its Properties, Security: Users, Read & execute)."});
        } else {
            d.findings.push_back(Reinstall(d, Code::FolderNotEntered, problem));
        }
    } else {
        d.findings.push_back({Code::FolderTooLong, true,
                              "The registered folder " + folder +
                                  " can be entered, but its full path is longer than the 259 "
                                  "bytes LAUNCH.EXE reads back, or its drive entry cannot be set.",
                              LongestFolderAdvice});
    }
}

} // namespace diag

// Elevation: the manifest's requested level, installer detection and the compatibility layer
// that overrules both (LC5xx).
#include "checks.h"

namespace diag {
namespace {

// What installer detection looks at: the keywords in the file's name, the documented rule; and,
// as the page gives them only as examples, the version resource's texts.
void InstallerLooks(Elevation &elevation, const ProgramFile &file, const std::string &path) {
    static const char *const keywords[] = {"install", "setup", "update"};
    std::string name = Lower(FileNameOf(path));
    for (const char *keyword : keywords) {
        elevation.installerName = elevation.installerName || name.find(keyword) != name.npos;
        for (const auto &[field, text] : file.versionTexts) {
            if (elevation.installerText.empty() && Lower(text).find(keyword) != text.npos) {
                elevation.installerText = field + ": " + text;
            }
        }
    }
}

} // namespace

// Installer detection and the manifest's execution level: whether Windows refuses the program
// to a launcher that is not elevated ("How User Account Control works"; "Elevation and process
// creation APIs": CreateProcess then fails with ERROR_ELEVATION_REQUIRED). A RUNASINVOKER layer
// overrules both ("Using the RunAsInvoker Fix"). Only the file's name is taken as installer
// detection's certain rule; a keyword in the version resource makes it a suspect (a Note).
Elevation ElevationFor(const ProgramFile &file, const std::string &path,
                       const winsupport::MachineFacts &machine, bool runAsInvoker) {
    Elevation elevation;
    InstallerLooks(elevation, file, path);
    const std::string &level = file.executionLevel;
    bool uac = UacOn(machine) && !runAsInvoker;
    // Installer detection looks at 32-bit processes: a .NET program for any CPU runs as a 64-bit
    // one on 64-bit Windows.
    bool x86 = ProcessMachine(file, machine.nativeMachine) == MachineI386;
    winsupport::Setting detection =
        winsupport::InstallerDetection(machine.enableInstallerDetection);
    bool mayApply = uac && detection != winsupport::Setting::Off && x86 && level.empty();
    elevation.detectionApplies = mayApply && detection == winsupport::Setting::On;
    elevation.detectionUnknown = mayApply && detection == winsupport::Setting::Unknown;
    elevation.whyNoDetection = runAsInvoker                            ? NoDetection::RunAsInvoker
                               : !UacOn(machine)                       ? NoDetection::UacOff
                               : detection == winsupport::Setting::Off ? NoDetection::DetectionOff
                               : !x86                                  ? NoDetection::NotX86
                               : !level.empty()                        ? NoDetection::LevelGiven
                                                                       : NoDetection::None;
    bool detected = elevation.detectionApplies && elevation.installerName;
    bool suspect = (elevation.detectionUnknown && elevation.installerName) ||
                   (mayApply && !elevation.installerName && !elevation.installerText.empty());
    elevation.mayBeRefused = suspect && !DoubleClickElevated(machine);
    if (uac && level == "requireAdministrator") {
        elevation.asked = ElevationAsked::RequireAdministrator;
    } else if (uac && level == "highestAvailable") {
        elevation.asked = ElevationAsked::HighestAvailable;
    } else if (detected) {
        elevation.asked = ElevationAsked::InstallerDetected;
    }
    auto refused = [&](bool administrator) {
        if (level == "highestAvailable") {
            return uac && administrator;
        }
        return elevation.asked != ElevationAsked::No;
    };
    // An administrator's launcher runs with the filtered token unless started elevated; the
    // built-in Administrator and every user with UAC off get no filtered token.
    elevation.refusedHere = !machine.elevated && refused(machine.filteredAdministrator);
    elevation.refusedDoubleClick =
        !DoubleClickElevated(machine) &&
        refused(machine.filteredAdministrator || machine.fullAdministrator);
    return elevation;
}

std::string WhyElevation(const Elevation &elevation) {
    switch (elevation.asked) {
    case ElevationAsked::No:
        break;
    case ElevationAsked::RequireAdministrator:
        return "its manifest asks for administrator rights (requireAdministrator)";
    case ElevationAsked::HighestAvailable:
        return "its manifest asks for the highest rights the user has (highestAvailable), which "
               "for an administrator means elevation";
    case ElevationAsked::InstallerDetected:
        return "installer detection takes it for an installer: its name holds \"install\", "
               "\"setup\" or \"update\", and it has no requestedExecutionLevel";
    }
    return "";
}

// Windows' refusal to start the program without elevation (error 740): certain where the
// manifest or installer detection's rule says so, a suspect (a Note) where it depends on what the
// machine does not say.
void ElevationFindings(Diagnosis &d) {
    if (d.search.found.empty() || d.runnable != Runnable::Yes) {
        return;
    }
    const ProgramSearch &search = d.search;
    std::string name = search.name;
    bool setup = d.outcome == Outcome::Setup;
    if (d.elevation.refusedDoubleClick || d.elevation.refusedHere) {
        d.findings.push_back(
            {Code::ElevationRefused, true,
             "Windows refuses to start " + Shown(search.found) +
                 " from LAUNCH.EXE run without elevation (error 740, the requested operation "
                 "requires elevation), and LAUNCH.EXE shows nothing: " +
                 WhyElevation(d.elevation) + ".",
             // A manifest that asks for elevation asks on purpose: no manifest change is the fix.
             !d.file->executionLevel.empty()
                 ? "Its manifest asks for elevation on purpose, and LAUNCH.EXE's start cannot "
                   "give it: start " +
                       (setup ? name : std::string("LAUNCH.EXE")) +
                       " with \"Run as administrator\" (a double-click of " + name +
                       " itself asks for it)."
             : setup ? "Start " + name +
                           " by hand with \"Run as administrator\". The lasting fix is a "
                           "manifest in it with a requestedExecutionLevel (see the deploying "
                           "page, docs\\deploying.html in the release)."
                     : "For now, start LAUNCH.EXE with \"Run as administrator\". The lasting "
                       "fix is a program whose manifest asks for asInvoker."});
        if (!setup && d.folderDrive == DriveRemote && d.machine.enableLinkedConnections != "1") {
            // Drives mapped in the user's session are not seen by programs run elevated, unless
            // EnableLinkedConnections is 1.
            d.findings.back().todo =
                "The install folder is on " + std::string(1, DriveLetterOf(d.installFolder)) +
                ":, a network drive mapped in this session, which a program run as "
                "administrator does not see: started so, LAUNCH.EXE would show the \"Launch "
                "Error\" box. Install the product on a local drive, or use a program whose "
                "manifest asks for asInvoker.";
        }
    }
}

// A refusal that depends on what the machine does not say: a Note, which --try run without
// elevation confirms.
void SuspectedElevationFindings(Diagnosis &d) {
    if (d.search.found.empty() || d.runnable != Runnable::Yes) {
        return;
    }
    const ProgramSearch &search = d.search;
    std::string name = search.name;
    bool setup = d.outcome == Outcome::Setup;
    if (d.elevation.mayBeRefused && !d.elevation.refusedDoubleClick && !d.elevation.refusedHere) {
        d.findings.push_back(
            {Code::ElevationMayBeRefused, false,
             "Windows may refuse to start " + Shown(search.found) +
                 " from LAUNCH.EXE run without elevation (error 740), and LAUNCH.EXE would show "
                 "nothing: " +
                 (d.elevation.detectionUnknown && d.elevation.installerName
                      ? "installer detection is not set on this machine "
                        "(EnableInstallerDetection), its default is given both as on and as off "
                        "(\"User Account Control settings and configuration\"), and where it is "
                        "on it takes " +
                            name +
                            " for an installer (its name holds \"install\", \"setup\" or "
                            "\"update\")"
                      : "its version resource says " + d.elevation.installerText +
                            ", and installer detection may look there too (\"How User Account "
                            "Control works\" names the fields but not how it reads them)") +
                 ", and it has no requestedExecutionLevel. LAUNCHCK --try, run without "
                 "elevation, confirms it.",
             setup ? "If a double-click of LAUNCH.EXE starts nothing, start " + name +
                         " by hand with \"Run as administrator\". The lasting fix is a manifest "
                         "in it with a requestedExecutionLevel (see docs\\deploying.html in the "
                         "release)."
                   : "If a double-click of LAUNCH.EXE starts nothing, start it with \"Run as "
                     "administrator\"; the lasting fix is a program whose manifest asks for "
                     "asInvoker."});
    }
}

} // namespace diag

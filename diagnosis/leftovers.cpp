// Where LAUNCHCK ran: a window station nobody sees, Wine, an elevated run (LC8xx).
#include "checks.h"

namespace diag {

// Adds at most two findings, reading only d.machine, and pushes each with false, the field that
// DebuggerFindings fills from whether a finding decides the start, so none of these marks the
// start as failing.
void OtherFindings(Diagnosis &d) {
    if (!d.machine.desktop.visible) {
        d.findings.push_back(
            {Code::UnseenWindowStation, false,
             "LAUNCHCK runs on " + d.machine.desktop.name + " in session " +
                 std::to_string(d.machine.desktop.session) +
                 ", a window station nobody sees (no WSF_VISIBLE): a LAUNCH.EXE started here "
                 "shows its \"Launch Error\" box to nobody, and waits until it is closed.",
             "Run LAUNCH.EXE, and LAUNCHCK, in the user's own session: not from a service, a "
             "scheduled task that runs whether the user is logged on or not, or a remote "
             "command."});
    }
    // Wine and elevation exclude each other here: under Wine the elevation finding is never added,
    // since the Wine message already says there is no UAC or virtualization to differ.
    if (!d.machine.wine.empty()) {
        d.findings.push_back({Code::UnderWine, false,
                              "LAUNCHCK ran under Wine " + d.machine.wine +
                                  ", which has no UAC, installer detection or registry "
                                  "virtualization.",
                              "On Windows, run LAUNCHCK as the user who has the problem."});
    } else if (d.machine.elevated) {
        // Reached only on Windows proper, where an elevated run makes the registry reads and
        // installer checks unlike a double-click's.
        d.findings.push_back(
            {Code::RanElevated, false,
             "LAUNCHCK ran elevated: Windows then neither virtualizes its registry reads nor "
             "refuses installers, so what it saw can differ from what a double-click sees.",
             "Run LAUNCHCK again from a command prompt that is not elevated, as the user who "
             "has the problem."});
    }
}

} // namespace diag

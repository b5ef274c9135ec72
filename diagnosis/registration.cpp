// The registration: AppPath where LAUNCH.EXE reads it, in the other registry view and in the
// user's virtual store (LC1xx).
#include "checks.h"

namespace diag {

// What the launcher's rule, as the README states it, makes of the value read.
ValueVerdict VerdictOf(const ValueRead &read) {
    // The checks follow the order in which the read can fail. A key that would not open outranks a
    // missing value, and both outrank the size rules, so a read whose open failed is KeyNotOpened
    // whatever its bytes hold.
    if (read.openStatus != ERROR_SUCCESS) {
        return ValueVerdict::KeyNotOpened;
    }
    if (read.queryStatus != ERROR_SUCCESS) {
        return ValueVerdict::NoValue;
    }
    // A value longer than InstallPathSize bytes is refused whether or not it holds a NUL. The
    // report calls this the launcher's buffer of 260 bytes, so 261 bytes gives TooLarge.
    if (read.bytes.size() > InstallPathSize) {
        return ValueVerdict::TooLarge;
    }
    // A value of exactly InstallPathSize bytes passes only if a 0 byte appears somewhere in it to
    // end the folder's name. A shorter value passes even with no NUL at all, since the buffer
    // still has room for one after it.
    if (read.bytes.size() == InstallPathSize &&
        std::find(read.bytes.begin(), read.bytes.end(), 0) == read.bytes.end()) {
        return ValueVerdict::NoRoomForNul;
    }
    return ValueVerdict::Registered;
}

// Each branch pushes exactly one blocking finding, checked in this order: other view, missing key,
// unreadable key, missing value. The last else is reached only when the key and the value were
// both read, and its text speaks of length, which fits a read that VerdictOf refused as TooLarge
// or NoRoomForNul.
void RegistrationFindings(Diagnosis &d) {
    const ValueRead &read = d.value.read;
    // The view is named only on 64-bit Windows, where the registry has two views of the key; a
    // 32-bit Windows has one, so naming it would add nothing.
    std::string where = "HKLM\\" + std::string(ProductKey) +
                        (d.machine.windows64 ? " (" + OwnViewName(d.machine) + " view)" : "");
    // This case is tested first because a value present only in the other view explains the
    // failure better than the open or query error that the own view's read will also carry.
    if (d.other && d.other->read.Found() && !read.Found()) {
        Finding finding{Code::OnlyInOtherView, true,
                        "AppPath is only in the " + OtherViewName(d.machine) +
                            " registry view, which LAUNCH.EXE, a " + OwnViewName(d.machine) +
                            " program, does not read: it looks at " + where + ".",
                        "Install with the product's own installer, or write the value where "
                        "LAUNCH.EXE looks."};
        if (d.otherFolderRead) {
            AddRegAdd(finding, d, FolderText(d.other->read));
        } else {
            finding.todo +=
                " Its name holds characters the ANSI code page lacks, which LAUNCH.EXE, "
                "an ANSI program, cannot read back from AppPath: install the product "
                "into a folder whose name the code page holds.";
        }
        d.findings.push_back(finding);
    } else if (read.openStatus == ERROR_FILE_NOT_FOUND) {
        d.findings.push_back({Code::NotRegistered, true,
                              "The product is not registered: the key " + where +
                                  " does not exist, so LAUNCH.EXE takes it as not installed.",
                              "Install the product. If it is installed, repair or reinstall it "
                              "so that its installer writes AppPath."});
    } else if (read.openStatus != ERROR_SUCCESS) {
        d.findings.push_back(
            {Code::KeyUnreadable, true,
             "The key " + where +
                 " cannot be read: " + ErrorText(static_cast<DWORD>(read.openStatus)) + ".",
             "Let users read the key (regedit, Permissions: Users, Read), or reinstall."});
    } else if (read.queryStatus != ERROR_SUCCESS) {
        // The finding is built before it is pushed, so that AddFolderFix can complete it, with the
        // repair advice as its fallback text.
        Finding finding{Code::NoAppPath, true,
                        "The key " + where + " holds no value AppPath (" +
                            ErrorText(static_cast<DWORD>(read.queryStatus)) + ")."};
        AddFolderFix(finding, d, "Repair or reinstall the product.");
        d.findings.push_back(finding);
    } else {
        d.findings.push_back(
            {Code::AppPathTooLong, true,
             "AppPath is " + std::to_string(read.bytes.size()) +
                 " bytes: too long for LAUNCH.EXE, which reads at most 260, a folder of up to 259 "
                 "and its NUL.",
             LongestFolderAdvice});
    }
}

// Another AppPath in the view LAUNCH.EXE does not read, beside the one it reads.
void OtherViewFindings(Diagnosis &d) {
    // This produces only a non-blocking note. It requires both views to hold a value, and it
    // compares raw bytes, so copies that differ in any byte, even past the first NUL, count as
    // different; identical copies give no note.
    if (d.other && d.other->read.Found() && d.value.read.Found() &&
        d.other->read.bytes != d.value.read.bytes) {
        d.findings.push_back(
            {Code::OtherViewDiffers, false,
             "The " + OtherViewName(d.machine) + " registry view holds another AppPath (" +
                 Shown(FolderText(d.other->read)) + "); LAUNCH.EXE does not read it.",
             "Nothing, unless the product really lies there: then correct the value LAUNCH.EXE "
             "reads."});
    }
}

// The store's copy that this run read in place of the machine's value, if any.
const ValuePlace *ReadFromStore(const Diagnosis &d) {
    // A store copy counts as the one read only when this run is virtualized and its bytes equal
    // the value read exactly. The first such place is returned as a pointer into d.store, valid as
    // long as d is.
    for (const ValuePlace &place : d.store) {
        if (d.machine.virtualized && place.read.Found() && d.value.read.Found() &&
            place.read.bytes == d.value.read.bytes) {
            return &place;
        }
    }
    return nullptr;
}

void StoreFindings(Diagnosis &d) {
    // With UAC or registry virtualization off, nothing reads the store ("Registry
    // Virtualization"): a copy there is a leftover.
    bool machineVirtualizes =
        UacOn(d.machine) &&
        winsupport::Virtualization(d.machine.enableVirtualization) == winsupport::Setting::On;
    for (const ValuePlace &place : d.store) {
        if (!place.read.Found()) {
            continue;
        }
        // The reason given is chosen in this order: Wine first, then UAC on, which leaves
        // virtualization as the switch that is off, and otherwise UAC off. The /reg:64 switch on
        // 64-bit Windows makes reg.exe reach the 64-bit view whatever its own width.
        if (!machineVirtualizes) {
            d.findings.push_back(
                {Code::StoreCopyUnread,
                 false,
                 "A per-user copy of AppPath in the virtual store, " + place.name + ", names " +
                     Shown(FolderText(place.read)) + "; " +
                     (d.machine.wine.empty()
                          ? std::string(UacOn(d.machine) ? "registry virtualization is off "
                                                           "(EnableVirtualization 0)"
                                                         : "UAC is off (EnableLUA 0)")
                          : "Wine virtualizes nothing") +
                     ", so LAUNCH.EXE does not read it.",
                 "Nothing, unless virtualization is switched on again; then delete it as that "
                 "user, in a command prompt that is not elevated:",
                 {"reg delete " + CommandArgument(place.name) + " /v AppPath /f" +
                  (d.machine.windows64 ? " /reg:64" : "")}});
            continue;
        }
        // The copy blocks when the launch failed (a box, or no program started) or when this run
        // was not itself virtualized, so the diagnosis could not see the value a double-click
        // would read.
        bool failed = d.outcome == Outcome::Box || d.program.empty();
        // The machine's own value, read past the store where this run is virtualized.
        bool machineHasNone = d.own && !d.own->read.Found();
        d.findings.push_back(
            {Code::StoreCopyRead,
             failed || !d.machine.virtualized,
             "A per-user copy of AppPath in the virtual store, " + place.name + ", names " +
                 Shown(FolderText(place.read)) +
                 ": LAUNCH.EXE run without elevation reads it instead of the machine's value" +
                 (machineHasNone ? ", and the machine holds none of its own (read without "
                                   "virtualization), so the copy is all that registers the "
                                   "product for this user."
                  : d.own        ? " (" + Shown(FolderText(d.own->read)) + ")."
                                 : "."),
             machineHasNone
                 ? "Reinstall the product as an administrator, so that the machine has the "
                   "value; then, as that user, in a command prompt that is not elevated, delete "
                   "the copy:"
                 : "As that user, in a command prompt that is not elevated, delete the copy, so "
                   "that LAUNCH.EXE reads the machine's value:",
             {"reg delete " + CommandArgument(place.name) + " /v AppPath /f" +
              (d.machine.windows64 ? " /reg:64" : "")}});
    }
}

} // namespace diag

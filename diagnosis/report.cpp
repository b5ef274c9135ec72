// The report of a diagnosis: what LAUNCH.EXE would do and what to do about it in plain words
// first, then the facts, then the prediction block that the test kit reads.
#include "diagnosis.h"
#include "bytes_shown.h"
#include "prediction.h"
#include "uac_settings.h"

#include <cstdio>

namespace diag {
namespace {

// The first bytes of a value as text, and in hex with how many more there are.
std::string Printable(const std::vector<std::uint8_t> &bytes, std::size_t most) {
    // The value is cut to at most `most` bytes before it is turned into text, so with most 600 a
    // 1000-byte value shows its first 600 bytes. The bytes are copied as they are, embedded NULs
    // included.
    return winsupport::Printable(std::string(
        bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(most, bytes.size()))));
}

std::string Hex(const std::vector<std::uint8_t> &bytes, std::size_t most) {
    // The value is cut the same way, and a tail counts what was left out: 1000 bytes with most 600
    // end in "... (400 more)". An empty value gives an empty string.
    std::string out = winsupport::HexBytes(bytes.data(), std::min(most, bytes.size()), " ");
    if (bytes.size() > most) {
        out += " ... (" + std::to_string(bytes.size() - most) + " more)";
    }
    return out;
}

std::string TypeName(DWORD type) {
    // The array is indexed by registry type number, from REG_NONE at 0 to REG_QWORD at 11, the
    // order of the Windows constants, so its entries must stay in this order.
    static const char *const names[] = {"REG_NONE",
                                        "REG_SZ",
                                        "REG_EXPAND_SZ",
                                        "REG_BINARY",
                                        "REG_DWORD",
                                        "REG_DWORD_BIG_ENDIAN",
                                        "REG_LINK",
                                        "REG_MULTI_SZ",
                                        "REG_RESOURCE_LIST",
                                        "REG_FULL_RESOURCE_DESCRIPTOR",
                                        "REG_RESOURCE_REQUIREMENTS_LIST",
                                        "REG_QWORD"};
    // Any type past the table is written as its number; type 20, for example, gives "type 20".
    return type < std::size(names) ? names[type] : "type " + std::to_string(type);
}

std::string Quoted(const std::string &path) {
    return "\"" + Shown(path) + "\"";
}

// Line feeds become the two characters backslash and n, so that a box text stays on one report
// line. The report's closing note tells the test kit this.
std::string BoxText(const std::string &text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

// Every outcome other than Main and Editor gets the setup label, Setup included; ResultLine
// handles Box before it calls this.
std::string ProgramLabel(Outcome outcome) {
    switch (outcome) {
    case Outcome::Main:
        return "QUARLO.EXE, the product's main program";
    case Outcome::Editor:
        return "EDITOR.EXE, the product's editor";
    default:
        return "setup, SETUP1\\SETUP.EXE";
    }
}

// The cases are tested in this order, and the first that holds gives the sentence: a box, a start
// that was tried and ended, a start, a try that Windows refused, no file found, and a file found
// that does not start.
std::string ResultLine(const Diagnosis &d) {
    if (d.outcome == Outcome::Box) {
        // value_or gives an empty BoxSeen when the decision recorded no box, so the sentence still
        // forms, with an empty caption and text.
        BoxSeen box = d.decision.box.value_or(BoxSeen{});
        return "LAUNCH.EXE would show the \"" + Readable(box.caption) + "\" box \"" +
               Readable(BoxText(box.text)) + "\" and start nothing.";
    }
    std::string start = d.outcome == Outcome::Setup
                            ? "The product is not registered where LAUNCH.EXE looks, so it "
                              "would start " +
                                  ProgramLabel(d.outcome)
                            : "LAUNCH.EXE would start " + ProgramLabel(d.outcome);
    // tried is empty when the decision made no start request, or when the start was not made for
    // real with --try.
    const std::optional<TriedStart> &tried =
        d.decision.start ? d.decision.start->tried : std::nullopt;
    // exitCode is set only when the program ended within the wait. Codes from 0xC0000000 up carry
    // the NTSTATUS error severity, so 0xC0000135 is reported as an error of Windows, while 1 is
    // reported as the program's own.
    if (tried && tried->started && tried->exitCode && !d.program.empty()) {
        return start + ": " + Shown(d.program) + ", in " + Shown(d.directory) +
               "; tried (--try), it ended at once with exit code " +
               std::to_string(*tried->exitCode) +
               (*tried->exitCode >= 0xC0000000 ? ", an error of Windows." : ", its own.");
    }
    if (!d.program.empty()) {
        return start + ": " + Shown(d.program) + ", in " + Shown(d.directory) + ".";
    }
    if (tried && !tried->started && !d.search.found.empty()) {
        return start + ": " + Shown(d.search.found) + ", which Windows refused when tried (" +
               ErrorText(tried->error) + "): nothing would start, and nothing is shown.";
    }
    if (d.search.found.empty()) {
        return start + ", which Windows does not find: nothing would start, and nothing is shown.";
    }
    // The program was found but did not start. If it can run here, the only thing left is that it
    // asks for elevation; otherwise this Windows cannot run it at all.
    return start + ": " + Shown(d.search.found) + ", which Windows " +
           (d.runnable == Runnable::Yes ? "refuses without elevation" : "cannot run") +
           ": nothing would start, and nothing is shown.";
}

// Where the loader finds a DLL, and how it got there.
std::string DllWhere(const DllLookup &dll) {
    switch (dll.via) {
    case DllLookup::ApiSet:
        // implemented is an optional: when it is empty, the IsApiSetImplemented check could not be
        // made on this Windows.
        return "an API set, resolved by the loader; " +
               std::string(!dll.implemented   ? "this Windows cannot say whether it has it"
                           : *dll.implemented ? "implemented here (IsApiSetImplemented)"
                                              : "NOT implemented here (IsApiSetImplemented)");
    case DllLookup::Known:
        return Shown(dll.found) + " (a known DLL: always the system's copy)";
    case DllLookup::SideBySide:
        // A missing DLL in the assembly is tested before an untold place. When the assembly gives
        // no place, the DLL's bare name is shown in place of a path.
        return (dll.assemblyLacksIt       ? std::string("NOT FOUND")
                : dll.assemblyPlaceUntold ? Shown(dll.name)
                                          : Shown(dll.found)) +
               " (through the side-by-side assembly " +
               (dll.assembly.empty() ? std::string("of its manifest") : Shown(dll.assembly)) + ")";
    case DllLookup::Folder:
        break;
    }
    // The Folder case, and any value of via not listed above, ends here: the found path, or NOT
    // FOUND when it is empty.
    return dll.found.empty() ? "NOT FOUND" : Shown(dll.found);
}

std::string ValueLines(const std::string &label, const ValuePlace &place) {
    const ValueRead &read = place.read;
    std::string lines = label + place.name + "\n";
    // The order is the one VerdictOf uses. A failed open or a failed query ends the block after a
    // single status line; only a value that was read gets its type, size, text and hex.
    if (read.openStatus != ERROR_SUCCESS) {
        return lines + "    key: " + ErrorText(static_cast<DWORD>(read.openStatus)) + "\n";
    }
    if (read.queryStatus != ERROR_SUCCESS) {
        return lines +
               "    key there; value AppPath: " + ErrorText(static_cast<DWORD>(read.queryStatus)) +
               "\n";
    }
    // Text and hex are both cut at 600 bytes, well past the 260 of the launcher's buffer, so even
    // a value that is too large shows the bytes beyond that point.
    return lines + "    " + TypeName(read.type) + ", " + std::to_string(read.bytes.size()) +
           " bytes: " + Printable(read.bytes, 600) + "\n    hex: " + Hex(read.bytes, 600) + "\n";
}

// Why the value counts as registered or not; and where the launcher's own read, made before,
// found otherwise, that it changed meanwhile.
std::string VerdictText(const Diagnosis &d) {
    const ValueRead &read = d.value.read;
    std::string verdict;
    switch (d.verdict) {
    case ValueVerdict::KeyNotOpened:
        verdict = "the key cannot be opened (" + ErrorText(static_cast<DWORD>(read.openStatus)) +
                  "): not registered";
        break;
    case ValueVerdict::NoValue:
        verdict = "the key has no value AppPath that can be read (" +
                  ErrorText(static_cast<DWORD>(read.queryStatus)) + "): not registered";
        break;
    case ValueVerdict::TooLarge:
        verdict = std::to_string(read.bytes.size()) +
                  " bytes, more than the launcher's buffer of 260: not registered";
        break;
    case ValueVerdict::NoRoomForNul:
        verdict = "260 bytes without a terminating NUL, which leaves no room for one: "
                  "not registered";
        break;
    case ValueVerdict::Registered:
        verdict = "registered: the folder is its bytes up to the first NUL";
        break;
    }
    // Any outcome other than Setup means the launcher treated the product as registered; that
    // includes Box, where the registered folder then failed.
    bool registered = d.outcome != Outcome::Setup;
    // This read and the launcher's own are made at different moments. When their verdicts
    // disagree, the value must have been rewritten between them, and the text says so rather than
    // hiding either result.
    if ((d.verdict == ValueVerdict::Registered) != registered) {
        verdict += "; but the launcher's own read found it " +
                   std::string(registered ? "registered" : "not registered") +
                   ": the value changed meanwhile";
    }
    return verdict;
}

std::string ElevationText(const winsupport::MachineFacts &m) {
    // The order matters: Wine first, since it elevates everything; then UAC off; then the full
    // token of a split administrator; then any other elevation; then the filtered token; and last,
    // a standard user.
    if (!m.wine.empty()) {
        return m.elevated ? "yes (Wine runs every program as an administrator)" : "no";
    }
    // enableLua is compared as text, so only a value of exactly "0" counts as UAC off; an empty or
    // unread value does not.
    if (m.elevated && m.enableLua == "0") {
        return "yes (UAC is off: an administrator's programs all run elevated)";
    }
    if (m.fullAdministrator) {
        return "yes (an administrator's elevated token; a double-click gets the filtered one)";
    }
    if (m.elevated) {
        return "yes (UAC off, or the built-in Administrator: a double-click is elevated too)";
    }
    if (m.filteredAdministrator) {
        return "no (an administrator's filtered token, as a double-click gets)";
    }
    return "no (a standard user's token)";
}

std::string MachineLines(const Diagnosis &d) {
    const winsupport::MachineFacts &m = d.machine;
    std::string lines = "This machine and this run\n";
    lines += "  Windows:           " + (m.version.empty() ? "(unknown)" : m.version) + "; " +
             (m.windows64 ? "64-bit" : "32-bit") + ", " + MachineName(m.nativeMachine) + "\n";
    if (!m.wine.empty()) {
        lines += "  Wine:              " + m.wine + "\n";
    }
    lines += "  LAUNCHCK:          a " + std::string(m.process64 ? "64" : "32") +
             "-bit process without a manifest, as LAUNCH.EXE is; elevated: " + ElevationText(m) +
             "\n";
    lines += "  Registry virtualization: " +
             std::string(m.virtualized ? "on for this run, as for LAUNCH.EXE run without "
                                         "elevation (\"Registry Virtualization\")"
                                       : "off for this run") +
             "\n";
    // With EnableInstallerDetection unset, the setting is Unknown, and the line adds that its
    // default is documented both ways.
    winsupport::Setting detection = winsupport::InstallerDetection(m.enableInstallerDetection);
    lines += "  UAC:               " +
             std::string(winsupport::SettingName(winsupport::Uac(m.enableLua))) + " (EnableLUA " +
             m.enableLua + "); installer detection: " + winsupport::SettingName(detection) +
             " (EnableInstallerDetection " + m.enableInstallerDetection +
             (detection == winsupport::Setting::Unknown
                  ? "; not set, its default is given both as on and as off in \"User Account "
                    "Control settings and configuration\")\n"
                  : ")\n");
    lines += "  Mapped drives, elevated: " +
             std::string(m.enableLinkedConnections == "1" ? "seen" : "not seen") +
             " (EnableLinkedConnections " + m.enableLinkedConnections + ")\n";
    lines += "  ANSI code page:    " + std::to_string(m.codePage) + "\n";
    // The environment variable only needs to be present for the current directory to be left out;
    // its value is quoted as found, even when empty.
    lines += "  NoDefaultCurrentDirectoryInExePath: " +
             (d.noDefaultCurrentDirectory ? "set, to " + Quoted(*d.noDefaultCurrentDirectory) +
                                                ": the current directory is left out of the "
                                                "search for a name without a backslash"
                                          : std::string("not set")) +
             " (in LAUNCHCK's environment; a shortcut's LAUNCH.EXE gets Explorer's)\n";
    return lines;
}

std::string SearchLines(const Diagnosis &d) {
    const ProgramSearch &search = d.search;
    // The note on an undocumented search is added only when search.documented is false, meaning a
    // name WinExec's description does not cover.
    std::string lines =
        "The search for " + search.name + ", as \"WinExec function\" gives it" +
        (search.documented ? ""
                           : " for a name without a folder: for this name the search is not "
                             "documented; Wine searches it like a bare name, and so does this") +
        "\n";
    // Steps are numbered from 1 in the order they were searched, so the first step marked found is
    // the one Windows would take.
    int number = 1;
    for (const SearchStep &step : search.steps) {
        lines += "  " + std::to_string(number++) + ". " + Shown(step.candidate) + ": " +
                 (step.found ? "found" : "not there") + " (" + step.why + ")\n";
    }
    if (search.currentDirectoryLeftOut) {
        lines += "  The current directory is left out: NoDefaultCurrentDirectoryInExePath is set "
                 "(\"NeedCurrentDirectoryForExePathA function\").\n";
    }
    return lines;
}

// Why installer detection does not look at the program.
std::string NoDetectionText(NoDetection why) {
    switch (why) {
    case NoDetection::None:
        break;
    case NoDetection::RunAsInvoker:
        return "a RUNASINVOKER layer overrules it";
    case NoDetection::UacOff:
        return "UAC is off";
    case NoDetection::DetectionOff:
        return "installer detection is off";
    case NoDetection::NotX86:
        return "it does not run as a 32-bit x86 process";
    case NoDetection::LevelGiven:
        return "it has a requestedExecutionLevel";
    }
    return "";
}

// This dereferences d.file without a check; ReportText calls it only when d.file is set.
std::string FileLines(const Diagnosis &d) {
    const ProgramFile &file = *d.file;
    std::string lines = "The program file " + Shown(d.search.found) + "\n";
    const winsupport::PeHeader &header = file.header;
    // A file that is not a PE image is described in one line: an MS-DOS program when this Windows
    // runs it, otherwise the reason it cannot run. No manifest, DLL or elevation lines follow.
    if (header.kind != winsupport::PeHeader::Pe) {
        return lines + "  " +
               (d.runnable == Runnable::Yes ? "an MS-DOS program" : WhyItCannotRun(d)) + "\n";
    }
    // A magic of 0x20B marks the 64-bit optional header, PE32+; any other magic is written as
    // PE32. Subsystem 2 is the Windows GUI and 3 the console; other numbers are shown bare.
    lines += "  " + std::string(header.magic == 0x20B ? "PE32+" : "PE32") + " image for " +
             ProgramMachineName(file) + ", subsystem " + std::to_string(header.subsystem) +
             (header.subsystem == 2   ? " (Windows GUI)"
              : header.subsystem == 3 ? " (console)"
                                      : "") +
             ": " + (d.runnable == Runnable::Yes ? "this Windows runs it" : WhyItCannotRun(d)) +
             " (\"PE Format\")\n";
    // The source is added only when a manifest exists, and a problem reading it is appended in
    // either case, so a manifest that failed to read can still show "none" with its reason.
    lines += "  Manifest:          " +
             (!file.hasManifest ? std::string("none")
              : file.executionLevel.empty()
                  ? std::string("without a requestedExecutionLevel")
                  : "requestedExecutionLevel level=\"" + file.executionLevel + "\"") +
             (file.hasManifest ? ", " + ManifestSource(file) : "") +
             (file.manifestProblem.empty() ? "" : " (" + file.manifestProblem + ")") + "\n";
    for (const auto &[field, text] : file.versionTexts) {
        lines += "  Version resource:  " + field + ": " + text + "\n";
    }
    // DLLs and elevation are judged only for an image this Windows runs; for any other image the
    // lines stop after its version texts.
    if (d.runnable != Runnable::Yes) {
        return lines;
    }
    // When the program's width differs from LAUNCHCK's, the system folders it would load from lie
    // beyond what this process sees, so its DLLs are not looked up and this line says why.
    if (d.dllsOfOtherWidth) {
        lines += "  DLLs it imports:   not looked for: it is a " +
                 std::string(header.magic == 0x20B ? "64" : "32") +
                 "-bit program, whose system folders LAUNCHCK, a " +
                 (d.machine.process64 ? "64" : "32") + "-bit program, does not see\n";
    }
    for (const DllLookup &dll : d.dlls) {
        lines +=
            "  DLL " + dll.name + " (for " + Shown(dll.neededBy) + "): " + DllWhere(dll) + "\n";
    }
    const Elevation &e = d.elevation;
    lines +=
        "  Installer detection: " +
        std::string(e.detectionApplies
                        ? "applies (a 32-bit program without a requestedExecutionLevel, "
                          "UAC and detection on)"
                    : e.detectionUnknown ? "applies if it is on, which is unknown here (not set)"
                                         : "does not apply: " + NoDetectionText(e.whyNoDetection)) +
        "; its name " + (e.installerName ? "holds" : "does not hold") +
        " \"install\", \"setup\" or \"update\"" +
        (e.installerText.empty() ? "" : "; its version resource has " + e.installerText) +
        " (\"How User Account Control works\")\n";
    // When elevation is asked for, the refusals found are listed, followed by WhyElevation's
    // reason and a pointer to error 740, the error a start gets when it needs elevation.
    lines += "  Refused without elevation: " +
             (e.asked == ElevationAsked::No
                  ? std::string("no")
                  : std::string(e.refusedDoubleClick ? "yes, for a double-click" : "") +
                        (e.refusedHere ? ", and for this run" : "") + ": " + WhyElevation(e) +
                        " (\"Elevation and process creation APIs\": error 740)") +
             "\n";
    return lines;
}

// Where AppPath stores a folder's name that LAUNCH.EXE reads as another (LC207): the name as
// stored, LAUNCH.EXE's reading of it, and the folder's short name, which it may read unchanged.
std::string StoredNameLines(const Diagnosis &d) {
    // Lines are added only for a stored name that exists as a folder; in every other case the
    // function returns "", and ReportText appends nothing.
    if (!d.unreadableName || !d.unreadableName->state.exists || !d.unreadableName->state.folder) {
        return "";
    }
    const StoredName &name = *d.unreadableName;
    std::string lines = "  AppPath as stored: " + Quoted(d.storedFolder) +
                        ", a folder (read through the W functions); LAUNCH.EXE, an ANSI program, "
                        "reads it as " +
                        Quoted(d.installFolder) + " (code page " +
                        std::to_string(d.machine.codePage) + ")\n";
    // A short name equal to the stored name means Windows gave the folder no separate short name,
    // so it is reported as having none.
    lines += "  Its short name:    " +
             (name.shortName.empty() || name.shortName == d.storedFolder
                  ? std::string("none (Windows gives this folder no short name)")
                  : Quoted(name.shortName) + (name.shortNameRead
                                                  ? ", which LAUNCH.EXE reads unchanged"
                                                  : ", which LAUNCH.EXE cannot read either")) +
             "\n";
    return lines;
}

std::string TriedText(const TriedStart &tried) {
    // A refused start also shows what WinExec would have returned for it, since the launcher sees
    // only that number.
    if (!tried.started) {
        return "refused, " + ErrorText(tried.error) + " (WinExec would return " +
               std::to_string(tried.WinExecResult()) + ")";
    }
    std::string text = "started " + Shown(tried.program);
    if (!tried.exitCode) {
        // The wait is shown in whole seconds by integer division, so 5000 ms prints "5 s".
        return text + "; still running after " + std::to_string(TriedStartWaitMs / 1000) + " s";
    }
    char hex[16];
    // 16 bytes hold "0x", eight hex digits and the terminating NUL. %08lX pads with zeros, so exit
    // code 1 prints as 0x00000001.
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(*tried.exitCode));
    return text + "; it ended within " + std::to_string(TriedStartWaitMs / 1000) +
           " s with exit code " + std::to_string(*tried.exitCode) + " (" + hex + ")";
}

std::string DecisionLines(const Diagnosis &d) {
    std::string lines = "What LAUNCH.EXE would do (its own decision, run by LAUNCHCK)\n";
    lines += "  Outcome:           " + OutcomeName(d.outcome) + "\n";
    if (d.decision.start) {
        const StartSeen &start = *d.decision.start;
        lines += "  Start request:     WinExec(\"" + Readable(start.commandLine) +
                 "\", SW_SHOWDEFAULT) in " + Shown(start.currentDirectory) + "\n";
        lines += "  Program started:   " +
                 (d.program.empty() ? std::string("nothing") : Shown(d.program)) + "\n";
        if (start.tried) {
            lines += "  Made for real (--try): CreateProcess as WinExec makes it: " +
                     TriedText(*start.tried) + "\n";
        }
    }
    // An empty entry means nothing was written to the drive; for Setup the line adds that setup
    // starts as it is.
    lines += "  Drive entry:       " +
             (d.entry.empty()
                  ? std::string(d.outcome == Outcome::Setup ? "none written (setup starts as it is)"
                                                            : "none written")
                  : Readable(d.entry)) +
             "\n";
    if (d.decision.box) {
        lines += "  Box:               \"" + Readable(d.decision.box->caption) + "\": \"" +
                 Readable(BoxText(d.decision.box->text)) + "\"\n";
    }
    lines += "  Exit code:         " + std::to_string(d.exitCode) + "\n";
    lines += "  Started in:        " + Shown(d.startIn) + "\n";
    lines += "  Command line:      " + Readable(d.commandLine) + "\n";
    lines += "  Argument tail:     [" + Readable(d.tail) + "]\n";
    return lines;
}

} // namespace

// Only blocking findings go into problems, in the order of d.findings, joined by commas with no
// spaces. A run with none leaves problems empty.
std::string PredictionBlock(const Diagnosis &d) {
    winsupport::Prediction p;
    p.outcome = OutcomeName(d.outcome);
    // In the launcher's own bytes, as the kit compares them with what the stand-in recorded.
    p.program = ToLauncher(d.program);
    p.directory = ToLauncher(d.directory);
    p.entry = d.entry;
    // A run that showed no box records an empty box text, so the kit's field is always present.
    p.box = d.decision.box ? d.decision.box->text : "";
    p.exitCode = static_cast<unsigned long>(d.exitCode);
    for (const Finding &finding : d.findings) {
        if (finding.blocks) {
            p.problems += (p.problems.empty() ? "" : ",") + std::string(Id(finding.code));
        }
    }
    return winsupport::PredictionRecord(p);
}

std::string ReportText(const Diagnosis &d) {
    // An input error replaces the whole report with one line: no result, findings or prediction
    // block is written.
    if (!d.inputError.empty()) {
        return "LAUNCHCK: " + d.inputError + "\n";
    }
    std::string text = "Result: " + ResultLine(d) + "\n";
    // Only the front finding is examined. When it does not block, or when there are no findings,
    // the "none found" lines are written, and any notes follow them.
    bool blocked = !d.findings.empty() && d.findings.front().blocks;
    if (!blocked) {
        text += "Problem: none found; nothing stands in the way.\n"
                "To do: nothing. If LAUNCH.EXE still does nothing for a user, send this report "
                "to support.\n";
    }
    for (const Finding &finding : d.findings) {
        text += (finding.blocks ? "Problem: [" : "Note: [") + std::string(Id(finding.code)) + "] " +
                finding.problem + "\n";
        text += "To do: " + finding.todo + "\n";
        // Each command alone on its line, so that a person can copy the line whole.
        for (const std::string &command : finding.commands) {
            text += command + "\n";
        }
    }
    // Where support reads more of each code: the release's page of findings, one anchor a code.
    std::string pages;
    for (const Finding &finding : d.findings) {
        // The anchor drops the code's first two characters and puts "lc" before the rest. The
        // substring search keeps a code shared by several findings from being listed twice.
        std::string anchor = "docs\\findings.html#lc" + std::string(Id(finding.code)).substr(2);
        if (pages.find(anchor) == std::string::npos) {
            pages += (pages.empty() ? "" : ", ") + anchor;
        }
    }
    if (!pages.empty()) {
        // After a blank line: the lines up to it are the findings and their commands alone.
        text += "\nThe codes, in the release's pages: " + pages + "\n";
    }
    text += "\n" + DecisionLines(d) + "\n";
    text += "The registry value\n";
    text += ValueLines("  Read by LAUNCH.EXE: ", d.value);
    text += "    " + VerdictText(d) + "\n";
    // This tells the reader that the bytes shown above came from the virtual store, not from the
    // machine's key.
    if (ValueFromStore(d)) {
        text += "    (this run is virtualized, as a double-click is: the value read is the copy "
                "in the user's virtual store below)\n";
    }
    if (d.own) {
        text += ValueLines("  The machine's own, read without virtualization: ", *d.own);
    }
    if (d.other) {
        text += ValueLines("  Not read by LAUNCH.EXE (\"Registry Redirector\"): ", *d.other);
    }
    for (const ValuePlace &store : d.store) {
        text += ValueLines("  Read first by LAUNCH.EXE when virtualized (\"Registry "
                           "Virtualization\"): ",
                           store);
    }
    // For a box, the registered folder is the failing part, so its facts replace the search and
    // the program file. In every other case the search is shown, and the file too when one was
    // read.
    if (d.outcome == Outcome::Box) {
        text += "\nThe registered folder " + Quoted(d.installFolder) + "\n  " +
                (d.folderState.exists ? std::string(d.folderState.folder ? "a folder" : "a file")
                                      : "not there: " + ErrorText(d.folderState.error)) +
                "; entering it: " + (d.enterError ? ErrorText(d.enterError) : "works") +
                " (\"SetCurrentDirectory function\")\n" + StoredNameLines(d);
    } else {
        text += "\n" + SearchLines(d);
        if (d.file) {
            text += "\n" + FileLines(d);
        }
    }
    text += "\n" + MachineLines(d);
    // The report ends with this note and then the prediction block, which PredictionRecord formats
    // for the test kit to read.
    text += "\nFor the test kit: the paths are bytes of code page " +
            std::to_string(d.machine.codePage) + ", the box's line feeds written as \\n.\n";
    return text + PredictionBlock(d);
}

} // namespace diag

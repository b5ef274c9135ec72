// What Windows keeps beside the program file that can stop a start with nothing shown: a
// debugger set for its name, compatibility layers, application control, the mark of the web
// (LC6xx).
#include "checks.h"

namespace diag {
namespace {

const std::string ImageFileOptions =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";

// LAUNCH.EXE's own name first, then the product's programs'.
std::vector<std::string> DebuggedNames(const std::string &launcher) {
    std::string name = FileNameOf(launcher);
    std::vector<std::string> names = {name};
    for (const char *program : {"QUARLO.EXE", "EDITOR.EXE", "SETUP.EXE"}) {
        if (Lower(program) != Lower(name)) {
            names.emplace_back(program);
        }
    }
    return names;
}

} // namespace

// "Image File Execution Options": a Debugger value makes Windows start the debugger, with the
// program's command line, in its place. The key is shared by the two registry views ("Registry
// Keys Affected by WOW64"), so it is read once.
std::vector<DebuggerSeen> ReadDebuggers(const std::string &launcher) {
    std::vector<DebuggerSeen> seen;
    for (const std::string &name : DebuggedNames(launcher)) {
        ValueRead debugger =
            ReadRegistryValue(Registry::OwnView, ImageFileOptions + name, "Debugger");
        if (debugger.Found()) {
            seen.push_back({name, FolderText(debugger)});
        }
    }
    return seen;
}

// A Debugger set for a program the launcher starts keeps it from starting as itself. LAUNCH.EXE's
// own counts too: a double-click then starts the debugger instead.
void DebuggerFindings(Diagnosis &d) {
    std::string starting = !d.search.found.empty() && d.runnable == Runnable::Yes
                               ? Lower(FileNameOf(d.search.found))
                               : "";
    std::string launcher = FileNameOf(d.launcher);
    for (const DebuggerSeen &seen : d.debuggers) {
        const std::string &name = seen.name;
        std::string key = "HKLM\\" + ImageFileOptions + name;
        bool decides = starting == Lower(name) || Lower(name) == Lower(launcher);
        d.findings.push_back(
            {Code::DebuggerSet,
             decides,
             "A Debugger is set for " + name + " in " + key + ": Windows starts " +
                 Shown(seen.debugger) + " in its place" +
                 (decides ? ", so the product's program does not start as itself."
                          : " whenever a program starts it."),
             "If nobody set it on purpose (a debugger, or a tool that blocks programs), "
             "remove it in a command prompt run as administrator:",
             {"reg delete " + CommandArgument(key) + " /v Debugger /f" + ViewOption(d)}});
    }
}

// The compatibility layers Windows keeps for a file, per user and for the machine, by the file's
// full path ("AppCompatFlags\\Layers").
std::vector<LayersSeen> ReadLayers(const Diagnosis &d, const std::string &path) {
    const std::string key =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    std::vector<LayersSeen> seen;
    for (Registry where : {Registry::User, Registry::OwnView, Registry::OtherView}) {
        if (where == Registry::OtherView && !d.machine.windows64) {
            continue;
        }
        // Windows names the value by the file's long path, in Unicode.
        std::string name = LongPath(path);
        ValueRead layers = ReadRegistryText(where, key, name);
        if (layers.Found()) {
            seen.push_back({path, name, where, layers.TextUpToNul()});
        }
    }
    return seen;
}

namespace {

// Whether a compatibility layer's text ("~ RUNASADMIN WIN7RTM") holds this layer.
bool HasLayer(const std::string &layers, const std::string &layer) {
    std::istringstream words(layers);
    std::string word;
    while (words >> word) {
        if (Lower(word) == Lower(layer)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool HasLayer(const std::vector<LayersSeen> &seen, const std::string &path,
              const std::string &layer) {
    return std::any_of(seen.begin(), seen.end(), [&](const LayersSeen &layers) {
        return Lower(layers.path) == Lower(path) && HasLayer(layers.text, layer);
    });
}

// RUNASADMIN makes every start of the file ask for elevation ("Using the RunAsAdmin Fix"), which
// a launcher that is not elevated cannot give (error 740) where UAC is on.
void LayerFindings(Diagnosis &d) {
    for (const LayersSeen &layers : d.layers) {
        bool admin = HasLayer(layers.text, "RUNASADMIN");
        bool isProgram = Lower(layers.path) != Lower(d.launcher);
        bool machine = layers.where != Registry::User;
        std::string key = std::string(machine ? "HKLM\\" : "HKCU\\") +
                          "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
        bool refuses = UacOn(d.machine) && !DoubleClickElevated(d.machine);
        d.findings.push_back(
            {admin ? Code::RunAsAdminLayer : Code::OtherLayer,
             isProgram && admin && refuses,
             "Windows runs " + Shown(layers.path) + " with the compatibility settings \"" +
                 Shown(layers.text) + "\" (" + key +
                 (!machine || !d.machine.windows64
                      ? ""
                      : ", " +
                            (layers.where == Registry::OwnView ? OwnViewName(d.machine)
                                                               : OtherViewName(d.machine)) +
                            " view") +
                 ")" +
                 (!admin     ? "."
                  : !refuses ? ": \"Run as administrator\"; with UAC off, or for this user, a "
                               "double-click already runs elevated, so nothing is refused."
                  : isProgram
                      ? ": \"Run as administrator\", which LAUNCH.EXE run without elevation "
                        "cannot give, so the start fails with error 740 and nothing is shown."
                      : ": a double-click of LAUNCH.EXE asks for elevation, and what it starts "
                        "then runs elevated."),
             "Unless they are wanted, clear them: the file's Properties, Compatibility tab "
             "(\"Change settings for all users\" for the machine's), or " +
                 std::string(machine ? "in a command prompt run as administrator:"
                                     : "in the user's own command prompt, not elevated:"),
             {"reg delete " + CommandArgument(key) + " /v " + CommandArgument(Shown(layers.name)) +
              " /f" + ViewOption(d, layers.where)}});
    }
}

// Application control. A program that Software Restriction Policies or AppLocker do not allow
// fails to start with error 1260; Smart App Control refuses programs it does not know (errors
// 4551 and 577). Whether they allow this program is not read here: only that they are set.
PolicySeen ReadPolicy() {
    PolicySeen policy;
    policy.saferDefaultLevel = ReadRegistryValue(
        Registry::OwnView, "SOFTWARE\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers",
        "DefaultLevel");
    policy.appLockerRules =
        ReadRegistryValue(Registry::OwnView, "SOFTWARE\\Policies\\Microsoft\\Windows\\SrpV2\\Exe",
                          "")
            .openStatus == ERROR_SUCCESS;
    policy.smartAppControl =
        ReadRegistryValue(Registry::OwnView, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
                          "VerifiedAndReputablePolicyState");
    return policy;
}

// Application control set on the machine.
void PolicyFindings(Diagnosis &d) {
    const ValueRead &safer = d.policy.saferDefaultLevel;
    if (safer.Found() && safer.bytes.size() == 4 &&
        std::all_of(safer.bytes.begin(), safer.bytes.end(),
                    [](std::uint8_t b) { return b == 0; })) {
        d.findings.push_back(
            {Code::SoftwareRestriction, false,
             "Software Restriction Policies disallow programs by default "
             "(HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers, DefaultLevel "
             "0): a "
             "program outside the paths they allow fails with error 1260 and nothing is shown.",
             "Ask the machine's administrator to allow the product's folder and LAUNCH.EXE's."});
    }
    if (d.policy.appLockerRules) {
        d.findings.push_back(
            {Code::AppLockerRules, false,
             "AppLocker has rules for programs "
             "(HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\SrpV2\\Exe): "
             "where they are enforced, a program they do not allow fails with error 1260.",
             "Ask the machine's administrator whether the rules allow LAUNCH.EXE and the "
             "product's programs."});
    }
    const ValueRead &smart = d.policy.smartAppControl;
    if (smart.Found() && smart.bytes.size() == 4 && smart.bytes[0] == 1) {
        d.findings.push_back(
            {Code::SmartAppControl, false,
             "Smart App Control is on (HKLM\\SYSTEM\\CurrentControlSet\\Control\\CI\\Policy, "
             "VerifiedAndReputablePolicyState 1): a program that is neither signed by a trusted "
             "publisher nor known to Microsoft is refused (errors 4551 and 577).",
             "Use a signed release of LAUNCH.EXE and the product."});
    }
}

// The mark of the web on LAUNCH.EXE itself: a double-click of a program marked as from the
// Internet shows the shell's security prompt first, and SmartScreen may block it.
void ZoneFindings(Diagnosis &d) {
    if (d.zoneIdentifier) {
        const std::string &text = *d.zoneIdentifier;
        std::size_t at = text.find("ZoneId=");
        int zoneId = at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 7);
        if (zoneId >= 3) {
            d.findings.push_back(
                {Code::MarkOfTheWeb, false,
                 "LAUNCH.EXE is marked as downloaded from the " +
                     std::string(zoneId == 3 ? "Internet" : "untrusted zone") +
                     " (ZoneId=" + std::to_string(zoneId) +
                     " in its Zone.Identifier stream): a double-click shows a security warning "
                     "first, and SmartScreen may block it.",
                 "If the file is the one you meant to install, unblock it: its Properties, tick "
                 "\"Unblock\", OK."});
        }
    }
}

} // namespace diag

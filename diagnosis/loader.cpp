// The loader: where Windows finds each DLL the program and the product's DLLs import (LC4xx).
#include "checks.h"

namespace diag {
namespace {

// The folders the loader searches for a DLL that neither an activation context nor the known
// DLLs name, as "Dynamic-link library search order" gives them for a program started this way
// (safe DLL search mode, the default): the program's own folder; the system folder; the 16-bit
// system folder; the Windows folder; the current folder; PATH.
std::vector<std::string> DllFolders(const std::string &program, const std::string &current,
                                    const std::vector<std::string> &pathFolders) {
    std::string windows = WindowsFolder();
    std::vector<std::string> folders = {FolderOf(program), SystemFolder(), Join(windows, "SYSTEM"),
                                        windows, current};
    folders.insert(folders.end(), pathFolders.begin(), pathFolders.end());
    return folders;
}

// An API set's name ("Windows API sets"): "api-" or "ext-", resolved inside the loader.
bool IsApiSetName(const std::string &name) {
    std::string lower = Lower(name);
    return lower.rfind("api-", 0) == 0 || lower.rfind("ext-", 0) == 0;
}

// What a process's modules are for the loader's lookups: the program's activation context (from
// its manifest), which serves every DLL, none when it has none; the known DLLs; the folders
// searched after them.
struct LoaderFacts {
    std::shared_ptr<const ModuleContext> programContext;
    std::vector<std::string> known;
    std::vector<std::string> folders;
};

// A DLL the loader looks for: its name, the module that imports it, and that module's own
// activation context when it is a DLL with a manifest of its own.
struct Wanted {
    std::string name, neededBy;
    std::shared_ptr<const ModuleContext> neededByContext;
};

// Where a side-by-side assembly keeps a DLL: beside its manifest (a private assembly in the
// program's folder, or the program's own manifest), or in its folder of WinSxS. "" when Windows
// told neither.
std::vector<std::string> AssemblyPlaces(const DllRedirection &redirection, const std::string &dll) {
    std::vector<std::string> places;
    if (!redirection.manifestPath.empty()) {
        places.push_back(Join(FolderOf(redirection.manifestPath), dll));
    }
    if (!redirection.directoryName.empty()) {
        places.push_back(
            Join(Join(WindowsFolder(), "WinSxS"), Join(redirection.directoryName, dll)));
    }
    return places;
}

// The activation contexts that may redirect this import: the importing DLL's own manifest
// (resource 2) first, then the program's.
bool FindThroughContext(DllLookup &dll, const ModuleContext *neededByContext,
                        const LoaderFacts &facts) {
    for (const ModuleContext *context : {neededByContext, facts.programContext.get()}) {
        if (!context) {
            continue;
        }
        DllRedirection answer = RedirectedDll(*context, dll.name);
        if (!answer.redirected) {
            continue;
        }
        dll.via = DllLookup::SideBySide;
        dll.assembly = answer.manifestPath;
        std::vector<std::string> places = AssemblyPlaces(answer, dll.name);
        for (const std::string &place : places) {
            PathState state = ExaminePath(place);
            if (state.exists && !state.folder) {
                dll.found = FullPath(place);
                return true;
            }
        }
        // Where Windows does not say where the assembly lies, its word that it is redirected
        // stands.
        dll.assemblyLacksIt = !places.empty();
        dll.assemblyPlaceUntold = places.empty();
        return true;
    }
    return false;
}

DllLookup LookUpDll(const Wanted &wanted, const LoaderFacts &facts) {
    DllLookup dll;
    dll.name = wanted.name;
    dll.neededBy = wanted.neededBy;
    const std::string &name = wanted.name;
    if (FindThroughContext(dll, wanted.neededByContext.get(), facts)) {
        return dll;
    }
    if (IsApiSetName(name)) {
        dll.via = DllLookup::ApiSet;
        dll.implemented = ApiSetImplemented(name);
        return dll;
    }
    if (std::any_of(facts.known.begin(), facts.known.end(),
                    [&](const std::string &known) { return Lower(known) == Lower(name); })) {
        dll.via = DllLookup::Known;
        dll.found = Join(SystemFolder(), name);
        return dll;
    }
    for (const std::string &folder : facts.folders) {
        PathState state = ExaminePath(Join(folder, name));
        if (state.exists && !state.folder) {
            dll.found = FullPath(Join(folder, name));
            break;
        }
    }
    return dll;
}

// Whether a DLL is the product's own, whose imports the loader then looks for too: found in a
// folder, outside Windows' own.
bool ProductsOwn(const DllLookup &dll) {
    if (dll.found.empty() || dll.via == DllLookup::Known || dll.via == DllLookup::ApiSet) {
        return false;
    }
    std::string where = Lower(FolderOf(dll.found));
    std::string windows = WindowsFolder();
    for (const std::string &system : {SystemFolder(), Join(windows, "SYSTEM"), windows}) {
        if (Lower(system) == where) {
            return false;
        }
    }
    return true;
}

} // namespace

// The loader's search for the DLLs a program imports, and in turn those of the product's own
// DLLs it finds.
void LookForDlls(Diagnosis &d, const ProgramFile &file, const std::string &program,
                 const std::string &current) {
    // A program of the other width sees other system folders (file system redirection).
    if (file.header.magic != (d.machine.process64 ? 0x20B : 0x10B)) {
        d.dllsOfOtherWidth = true;
        return;
    }
    LoaderFacts facts{MakeModuleContext(program, file.manifestFile, false), KnownDlls(),
                      DllFolders(program, current, d.pathFolders)};
    std::vector<Wanted> wanted;
    for (const std::string &name : file.imports) {
        wanted.push_back({name, program, nullptr});
    }
    std::vector<std::string> seen;
    for (std::size_t next = 0; next < wanted.size() && d.dlls.size() < 256; next++) {
        if (std::find(seen.begin(), seen.end(), Lower(wanted[next].name)) != seen.end()) {
            continue;
        }
        seen.push_back(Lower(wanted[next].name));
        d.dlls.push_back(LookUpDll(wanted[next], facts));
        const DllLookup &dll = d.dlls.back();
        if (ProductsOwn(dll)) {
            // The DLL's own manifest's context, made once for all it imports.
            std::shared_ptr<const ModuleContext> context = MakeModuleContext(dll.found, "", true);
            for (const std::string &import : ReadProgramFile(dll.found).imports) {
                wanted.push_back({import, dll.found, context});
            }
        }
    }
}

// The program's manifest names an assembly Windows cannot find: no activation context, so no
// start.
void ActivationContextFindings(Diagnosis &d) {
    if (d.search.found.empty() || d.runnable != Runnable::Yes || !d.sideBySideError) {
        return;
    }
    d.findings.push_back(
        {Code::NoActivationContext, true,
         "Windows cannot make the side-by-side activation context of " + Shown(d.search.found) +
             "'s manifest (" + ManifestSource(*d.file) + "): " + ErrorText(d.sideBySideError) +
             ". A start fails with that error and LAUNCH.EXE shows nothing; the Application "
             "event log (source SideBySide) names the assembly that is missing.",
         "Install the runtime the product needs (the assembly the event log names), or "
         "repair the product."});
}

namespace {

Finding MissingDllFinding(const Diagnosis &d, const DllLookup &dll) {
    std::string name = Lower(dll.name);
    bool runtime = name.rfind("msvcp", 0) == 0 || name.rfind("vcruntime", 0) == 0 ||
                   name.rfind("msvcr", 0) == 0 || name.rfind("concrt", 0) == 0 ||
                   name.rfind("vcomp", 0) == 0 || name.rfind("mfc", 0) == 0;
    return {Code::DllMissing, true,
            Shown(dll.neededBy) + " needs " + dll.name +
                ", which Windows does not find: no side-by-side assembly of its manifest names "
                "it, and it is not beside it, in the system folders, the current folder or on "
                "PATH (\"Dynamic-link library search order\"). Windows then does not start the "
                "program (0xC0000135, STATUS_DLL_NOT_FOUND), and LAUNCH.EXE shows nothing.",
            runtime ? "Install the Microsoft Visual C++ Redistributable for this program (" +
                          std::string(d.machine.process64 ? "x64" : "x86") +
                          "), or repair the product. LAUNCHCK --try confirms it."
                    : "Repair or reinstall the product, so that " + dll.name +
                          " lies beside the program. LAUNCHCK --try confirms it."};
}

} // namespace

void DllFindings(Diagnosis &d) {
    for (const DllLookup &dll : d.dlls) {
        if (dll.assemblyLacksIt) {
            d.findings.push_back(
                {Code::AssemblyLacksDll, true,
                 Shown(dll.neededBy) + " needs " + dll.name +
                     ", which its side-by-side assembly (" + Shown(dll.assembly) +
                     ") names, but the file is not in the assembly's folder. Windows then does "
                     "not start the program, and LAUNCH.EXE shows nothing.",
                 "Repair or reinstall the product, so that the assembly's folder holds " +
                     dll.name + "."});
        } else if (dll.via == DllLookup::ApiSet && dll.implemented == false) {
            bool extension = Lower(dll.name).rfind("ext-", 0) == 0;
            d.findings.push_back(
                {extension ? Code::ExtensionSetMissing : Code::ApiSetMissing, !extension,
                 Shown(dll.neededBy) + " needs the API set " + dll.name +
                     ", which this Windows does not implement (IsApiSetImplemented)" +
                     (extension ? ": an extension set, which an edition of Windows may lack; "
                                  "whether the program starts without it depends on how it "
                                  "uses it."
                                : ": Windows then does not start the program."),
                 extension ? "Run LAUNCHCK --try to see whether the program starts; if it does "
                             "not, use the product's build for this edition of Windows."
                           : "Use the product's build for this version of Windows."});
        } else if (dll.via == DllLookup::Folder && dll.found.empty()) {
            d.findings.push_back(MissingDllFinding(d, dll));
        }
    }
}

} // namespace diag

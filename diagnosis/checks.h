// The checks of the diagnosis, by family, each a function over the facts GatherFacts gathered
// that adds its findings and reads nothing of the machine; the gathering helpers that live beside
// their family; and what they share. One file a family: registration.cpp (LC1xx), folder.cpp
// (LC2xx), program.cpp (LC3xx, and LC7xx for --try), loader.cpp (LC4xx), elevation.cpp (LC5xx),
// policy.cpp (LC6xx), leftovers.cpp (LC8xx); common.cpp the rest. codes.h holds every code,
// and docs/findings.md tells each.
#ifndef LAUNCH_DIAGNOSIS_CHECKS_H
#define LAUNCH_DIAGNOSIS_CHECKS_H

#include "diagnosis.h"
#include "launcher.h"
#include "uac_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace diag {

// ---- Shared (common.cpp) ---------------------------------------------------------------------
std::string Lower(std::string text);
// Paths as the launcher reads them: a trail byte 0x5C of the ANSI code page is no separator.
std::string FolderOf(const std::string &path); // "C:\A" of "C:\A\B.EXE", "C:\" of "C:\B.EXE"
std::string Join(const std::string &folder, const std::string &name);
std::string FileNameOf(const std::string &path);
char DriveLetterOf(const std::string &path); // 'Z' of "Z:\...", or 0
// The view this process, and so LAUNCH.EXE of the same architecture, reads; and the other.
std::string OwnViewName(const winsupport::MachineFacts &machine);
std::string OtherViewName(const winsupport::MachineFacts &machine);
bool UacOn(const winsupport::MachineFacts &machine);
// A double-click runs elevated only where an elevated run has no filtered token (UAC off, the
// built-in Administrator): judged for the user, not by LAUNCHCK's own token.
bool DoubleClickElevated(const winsupport::MachineFacts &machine);
// The folders a PATH names, in order: split at each ';', empty ones left out.
std::vector<std::string> PathFolders(const std::string &path);
// The folder a value names, as a path of LAUNCHCK's.
std::string FolderText(const ValueRead &read);
// An argument of a printed command, quoted for reg.exe.
std::string CommandArgument(const std::string &text);
// " /reg:32" or " /reg:64": the HKLM view a command must name; none for HKCU or one view.
std::string ViewOption(const Diagnosis &d, Registry where = Registry::OwnView);
// The To do's words and command that write AppPath as the folder, a name LAUNCH.EXE reads.
void AddRegAdd(Finding &finding, const Diagnosis &d, const std::string &folder);
// Reinstalling, or, when a folder that holds the program is known, the command that names it.
void AddFolderFix(Finding &finding, const Diagnosis &d, const std::string &words);
// Takes out every command a command prompt would change when pasted (% or !).
void ScreenCommands(Diagnosis &d);

// The longest install folder from which the program starts: its path, the folder and
// "\QUARLO.EXE", must fit MAX_PATH, 259 characters and the NUL ("Maximum Path Length
// Limitation"), and LAUNCH.EXE reads the folder as bytes of the ANSI code page, where a
// character may take two. The release's deploying page tells the rest.
inline constexpr char LongestFolderAdvice[] =
    "Install the product into a folder whose path takes at most 248 bytes in the ANSI code page "
    "(248 characters where each takes one byte, fewer where characters take two), the longest "
    "from which QUARLO.EXE starts (see docs\\deploying.html in the release).";

// The store's copy that this run read in place of the machine's value, if any.
const ValuePlace *ReadFromStore(const Diagnosis &d);

// ---- Gathering the facts: run by GatherFacts, before any check -------------------------------
// What the launcher's rule makes of the value read.
ValueVerdict VerdictOf(const ValueRead &read);
// Whether Windows can run this file as a program here ("PE Format").
Runnable RunnableHere(const ProgramFile &file, const winsupport::MachineFacts &machine);
// WinExec's search for the program's name ("WinExec function").
ProgramSearch Search(const std::string &name, const std::string &launcherFolder,
                     const std::string &currentDirectory,
                     const std::vector<std::string> &pathFolders);
// Whether Windows refuses the program to a launcher that is not elevated.
Elevation ElevationFor(const ProgramFile &file, const std::string &path,
                       const winsupport::MachineFacts &machine, bool runAsInvoker);
// The DLLs the program imports, and those of the product's own DLLs, where the loader finds them.
void LookForDlls(Diagnosis &d, const ProgramFile &file, const std::string &program,
                 const std::string &current);
// The Debugger values set for LAUNCH.EXE's name and the product's programs'.
std::vector<DebuggerSeen> ReadDebuggers(const std::string &launcher);
// Application control, as the machine's policies set it.
PolicySeen ReadPolicy();
// The compatibility layers Windows keeps for a file, and whether they hold one.
std::vector<LayersSeen> ReadLayers(const Diagnosis &d, const std::string &path);
bool HasLayer(const std::vector<LayersSeen> &seen, const std::string &path,
              const std::string &layer);

// ---- The checks, each with the file it is in and the codes it raises ---------------------------
void RegistrationFindings(Diagnosis &d);       // registration.cpp: LC101-LC105, setup starts
void OtherViewFindings(Diagnosis &d);          // registration.cpp: LC106
void StoreFindings(Diagnosis &d);              // registration.cpp: LC110, LC111
void FolderFindings(Diagnosis &d);             // folder.cpp: LC201-LC207, the box
void StartFindings(Diagnosis &d);              // program.cpp: LC301-LC307
void TriedFindings(Diagnosis &d);              // program.cpp: LC701-LC703
void ActivationContextFindings(Diagnosis &d);  // loader.cpp: LC401
void DllFindings(Diagnosis &d);                // loader.cpp: LC402-LC405
void ElevationFindings(Diagnosis &d);          // elevation.cpp: LC501
void SuspectedElevationFindings(Diagnosis &d); // elevation.cpp: LC502
void DebuggerFindings(Diagnosis &d);           // policy.cpp: LC601
void LayerFindings(Diagnosis &d);              // policy.cpp: LC602, LC603
void PolicyFindings(Diagnosis &d);             // policy.cpp: LC604-LC606
void ZoneFindings(Diagnosis &d);               // policy.cpp: LC607
void OtherFindings(Diagnosis &d);              // leftovers.cpp: LC801-LC803

} // namespace diag

#endif

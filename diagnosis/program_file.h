// What a program file is, read from its bytes as Windows' loader would look at them ("PE Format"):
// a Windows program or not, for which machine, which subsystem, and from its resources what
// User Account Control looks at: the manifest's requestedExecutionLevel and the texts of the
// version resource.
#ifndef LAUNCH_DIAGNOSIS_PROGRAM_FILE_H
#define LAUNCH_DIAGNOSIS_PROGRAM_FILE_H

#include "pe_header.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace diag {

// IMAGE_FILE_MACHINE_* values of the PE header.
constexpr std::uint16_t MachineI386 = 0x014C;
constexpr std::uint16_t MachineAmd64 = 0x8664;
constexpr std::uint16_t MachineArm64 = 0xAA64;
constexpr std::uint16_t MachineArmNt = 0x01C4;

struct ProgramFile {
    bool readable = false;   // its headers could be read; when not, error and folder say why
    unsigned long error = 0; // Windows' error when it named one, 0 when it did not
    bool folder = false;     // unreadable because the path names a folder
    // Its headers: what kind of file it is, and for a PE image its machine, characteristics,
    // magic and subsystem. An unreadable file's are the defaults: no program, all 0.
    winsupport::PeHeader header;
    // The manifest Windows uses for the process: the RT_MANIFEST resource with ID 1, or where
    // the image embeds none, the file NAME.EXE.manifest beside it ("Using Side-by-side
    // Assemblies as a Resource").
    bool hasManifest = false;
    std::string manifestFile;    // the external file's path, "" when the manifest is embedded
    std::string executionLevel;  // its requestedExecutionLevel's level, "" when it has none
    std::string manifestProblem; // why the manifest could not be read, "" when it could
    // A .NET program: it has a CLR header (data directory 14), whose flags decide whether a
    // PE32 image runs as a 32-bit or a 64-bit process ("CorFlags Enum").
    bool managed = false;
    std::uint32_t clrFlags = 0;
    // Fields of the version resource that installer detection looks at: name and text.
    std::vector<std::pair<std::string, std::string>> versionTexts;
    // The DLLs its import directory names, which the loader must find before it runs.
    std::vector<std::string> imports;
};

// Reads the file through ReadFileBytes (machine_access.h).
ProgramFile ReadProgramFile(const std::string &path);

// Where the manifest comes from, as the report names it: "embedded (resource 1)" or the file.
std::string ManifestSource(const ProgramFile &file);

// The CLR header's flags ("CorFlags Enum").
constexpr std::uint32_t ClrIlOnly = 0x1, Clr32BitRequired = 0x2, Clr32BitPreferred = 0x20000;

// The machine a process of this program runs as on a Windows whose own machine is native: the
// image's machine, except for a .NET program built for any CPU (a PE32 image of IL only that
// neither requires nor prefers 32 bits), which runs as the native 64-bit machine on 64-bit
// Windows ("CorFlags.exe (CorFlags Conversion Tool)": 32BITPREFERRED "runs as a 32-bit process
// even on 64-bit platforms"). On ARM64, which CLR runs it natively is inferred, not documented.
std::uint16_t ProcessMachine(const ProgramFile &file, std::uint16_t native);

// "i386 (32-bit x86)" and the like.
std::string MachineName(std::uint16_t machine);
// MachineName, and for a .NET program what its CLR header says of it.
std::string ProgramMachineName(const ProgramFile &file);

// The requestedExecutionLevel's level in a manifest's text, "" when it has none.
std::string ExecutionLevel(const std::vector<std::uint8_t> &manifest);

} // namespace diag

#endif

// What a program file is, read from its bytes as Windows' loader would look at them ("PE Format"):
// a Windows program or not, for which machine, which subsystem, and from its resources what
// User Account Control looks at: the manifest's requestedExecutionLevel and the texts of the
// version resource.
#ifndef LAUNCH_DIAGNOSIS_PROGRAM_FILE_H
#define LAUNCH_DIAGNOSIS_PROGRAM_FILE_H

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
    enum Kind {
        Unreadable, // the file cannot be read: error
        NoProgram,  // no MZ header: not a program at all
        DosProgram, // an MZ header without a PE image behind it: MS-DOS or 16-bit Windows
        Pe,         // a PE image
    } kind = Unreadable;
    unsigned long error = 0;
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t magic = 0; // 0x10B PE32, 0x20B PE32+
    std::uint16_t subsystem = 0;
    bool hasManifest = false;    // an RT_MANIFEST resource
    std::string executionLevel;  // its requestedExecutionLevel's level, "" when it has none
    std::string manifestProblem; // why the manifest could not be read, "" when it could
    // Fields of the version resource that installer detection looks at: name and text.
    std::vector<std::pair<std::string, std::string>> versionTexts;
    // The DLLs its import directory names, which the loader must find before it runs.
    std::vector<std::string> imports;
};

// Reads the file through ReadFileBytes (machine_access.h).
ProgramFile ReadProgramFile(const std::string &path);

// "i386 (32-bit x86)" and the like.
std::string MachineName(std::uint16_t machine);

// The requestedExecutionLevel's level in a manifest's text, "" when it has none.
std::string ExecutionLevel(const std::vector<std::uint8_t> &manifest);

} // namespace diag

#endif

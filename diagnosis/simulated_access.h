// What the host tests may ask of the diagnosis's access to the simulated machine
// (simulated_access.cpp) besides machine_access.h: how many times the diagnosis has read the
// machine, so that a test can hold that the checks and the report judge the facts gathered and
// read nothing more. Host builds only.
#ifndef LAUNCH_DIAGNOSIS_SIMULATED_ACCESS_H
#define LAUNCH_DIAGNOSIS_SIMULATED_ACCESS_H

#include <cstddef>

namespace diag {

// The calls so far of the functions that read the machine or change this process's state: every
// function of machine_access.h but those that only convert or show a text (Readable, Shown,
// FromLauncher, ToLauncher, PathBytesAreAnsi, ErrorText), and ReadMachineFacts.
std::size_t MachineReads();

} // namespace diag

#endif

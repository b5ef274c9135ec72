// The headers of a program file as Windows' loader looks at them first ("PE Format"): the MZ
// header's e_lfanew at 0x3C, the PE signature there, the COFF file header behind it and the
// optional header with its data directories. Pure: the bytes come through the caller's reader,
// so the kit, LAUNCHCK and the host tests read one way.
#ifndef LAUNCH_WINSUPPORT_PE_HEADER_H
#define LAUNCH_WINSUPPORT_PE_HEADER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace winsupport {

using Bytes = std::vector<std::uint8_t>;

// Little-endian numbers of a file's bytes; 0 where the bytes end before the number does.
std::uint16_t LittleWord(const Bytes &bytes, std::size_t at);
std::uint32_t LittleDword(const Bytes &bytes, std::size_t at);

struct PeHeader {
    enum Kind {
        NoProgram,  // no MZ header: not a program at all
        DosProgram, // an MZ header without a PE image behind it: MS-DOS or 16-bit Windows
        Pe,         // a PE image
    } kind = NoProgram;
    std::uint32_t signature = 0; // where the PE signature lies
    std::uint16_t machine = 0;   // IMAGE_FILE_MACHINE_*
    std::uint16_t sections = 0, optionalSize = 0, characteristics = 0;
    std::uint16_t magic = 0;     // 0x10B PE32, 0x20B PE32+; 0 when the optional header is cut short
    std::uint16_t subsystem = 0; // IMAGE_SUBSYSTEM_*
    // The addresses of three data directories, 0 for one the image has not.
    std::uint32_t imports = 0, resources = 0, clrHeader = 0;
};

// Up to size bytes of the file from offset, fewer at its end; nothing when it cannot be read.
using ReadBytes = std::function<std::optional<Bytes>(std::uint64_t offset, std::size_t size)>;

// The headers, or nothing when the file's first bytes cannot be read.
std::optional<PeHeader> ReadPeHeader(const ReadBytes &read);

} // namespace winsupport

#endif

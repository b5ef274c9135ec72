// A program file's first headers; see pe_header.h.
#include "pe_header.h"

namespace winsupport {

std::uint16_t LittleWord(const Bytes &bytes, std::size_t at) {
    if (at + 2 > bytes.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t LittleDword(const Bytes &bytes, std::size_t at) {
    if (at + 4 > bytes.size()) {
        return 0;
    }
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::optional<PeHeader> ReadPeHeader(const ReadBytes &read) {
    std::optional<Bytes> mz = read(0, 0x40);
    if (!mz) {
        return std::nullopt;
    }
    PeHeader header;
    if (mz->size() < 2 || (*mz)[0] != 'M' || (*mz)[1] != 'Z') {
        return header;
    }
    header.kind = PeHeader::DosProgram;
    if (mz->size() < 0x40) {
        return header;
    }
    // The signature, the COFF header (20 bytes) and the optional header up to the end of its
    // sixteen data directories: 96 bytes of PE32's fixed part, or PE32+'s 112, and 128.
    header.signature = LittleDword(*mz, 0x3C);
    std::optional<Bytes> pe = read(header.signature, 24 + 112 + 128);
    if (!pe || pe->size() < 24 || LittleDword(*pe, 0) != 0x4550) {
        return header;
    }
    header.kind = PeHeader::Pe;
    header.machine = LittleWord(*pe, 4);
    header.sections = LittleWord(*pe, 6);
    header.optionalSize = LittleWord(*pe, 20);
    header.characteristics = LittleWord(*pe, 22);
    header.magic = LittleWord(*pe, 24);
    if (header.magic != 0x10B && header.magic != 0x20B) {
        return header;
    }
    // The subsystem lies at the same offset in both; the directories follow the fixed part.
    header.subsystem = LittleWord(*pe, 24 + 68);
    std::size_t directories = 24 + (header.magic == 0x20B ? 112 : 96);
    std::uint32_t count = LittleDword(*pe, directories - 4);
    header.imports = count > 1 ? LittleDword(*pe, directories + 1 * 8) : 0;
    header.resources = count > 2 ? LittleDword(*pe, directories + 2 * 8) : 0;
    header.clrHeader = count > 14 ? LittleDword(*pe, directories + 14 * 8) : 0;
    return header;
}

} // namespace winsupport

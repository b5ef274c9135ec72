// The first headers of a program file, as the kit's image check and LAUNCHCK both read them.
#include "pe_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A PE32 or PE32+ image's headers: e_lfanew 0x80, sixteen data directories, resources at
// 0x3000.
winsupport::Bytes Image(std::uint16_t magic, std::uint16_t subsystem) {
    winsupport::Bytes bytes(0x80 + 24 + 112 + 128, 0);
    auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; i++) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put(0x3C, 0x80, 4);
    put(0x80, 0x4550, 4);
    put(0x80 + 4, 0x14C, 2);
    put(0x80 + 24, magic, 2);
    put(0x80 + 24 + 68, subsystem, 2);
    std::size_t directories = 0x80 + 24 + (magic == 0x20B ? 112 : 96);
    put(directories - 4, 16, 4);
    put(directories + 2 * 8, 0x3000, 4);
    return bytes;
}

winsupport::ReadBytes From(const winsupport::Bytes &file) {
    return [file](std::uint64_t offset, std::size_t size) -> std::optional<winsupport::Bytes> {
        if (offset >= file.size()) {
            return winsupport::Bytes{};
        }
        std::size_t end = std::min(file.size(), static_cast<std::size_t>(offset) + size);
        return winsupport::Bytes(file.begin() + static_cast<long>(offset),
                          file.begin() + static_cast<long>(end));
    };
}

TEST(PeHeader, TellsProgramsFromOtherFiles) {
    winsupport::Bytes pe32 = Image(0x10B, 2), pe64 = Image(0x20B, 3);
    winsupport::Bytes cut = pe32;
    cut.resize(0x30); // an MZ header cut short before e_lfanew
    winsupport::Bytes far = pe32;
    far[0x3D] = 0x10; // e_lfanew past the end of the file
    winsupport::Bytes odd = Image(0x10C, 2);
    struct Case {
        const char *name;
        winsupport::Bytes file;
        winsupport::PeHeader::Kind kind;
        std::uint16_t magic, subsystem;
        std::uint32_t resources;
    } cases[] = {
        {"PE32 GUI", pe32, winsupport::PeHeader::Pe, 0x10B, 2, 0x3000},
        {"PE32+ console", pe64, winsupport::PeHeader::Pe, 0x20B, 3, 0x3000},
        {"text", winsupport::Bytes{'h', 'i'}, winsupport::PeHeader::NoProgram, 0, 0, 0},
        {"empty", winsupport::Bytes{}, winsupport::PeHeader::NoProgram, 0, 0, 0},
        {"MZ cut short", cut, winsupport::PeHeader::DosProgram, 0, 0, 0},
        {"e_lfanew past the end", far, winsupport::PeHeader::DosProgram, 0, 0, 0},
        // An unknown magic: neither the subsystem nor the directories are read from it.
        {"unknown magic", odd, winsupport::PeHeader::Pe, 0x10C, 0, 0},
    };
    for (const Case &c : cases) {
        std::optional<winsupport::PeHeader> header = winsupport::ReadPeHeader(From(c.file));
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(header->kind, c.kind) << c.name;
        EXPECT_EQ(header->magic, c.magic) << c.name;
        EXPECT_EQ(header->subsystem, c.subsystem) << c.name;
        EXPECT_EQ(header->resources, c.resources) << c.name;
    }
    EXPECT_FALSE(winsupport::ReadPeHeader([](std::uint64_t, std::size_t) { return std::nullopt; }));
}

} // namespace

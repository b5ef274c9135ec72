// A program file read from its bytes; see program_file.h. Offsets and structures as "PE Format"
// gives them: the MZ header's e_lfanew at 0x3C, the PE signature, the COFF file header, the
// optional header with its data directories, the section table, and the resource tree of type,
// name and language.
#include "program_file.h"

#include "machine_access.h"
#include "pe_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace diag {
namespace {

constexpr std::uint32_t ResourceManifest = 24; // RT_MANIFEST
constexpr std::uint32_t ResourceVersion = 16;  // RT_VERSION
constexpr std::size_t LargestResourceRead = 1 << 20;

constexpr auto Word = winsupport::LittleWord;
constexpr auto Dword = winsupport::LittleDword;

struct Section {
    std::uint32_t address, virtualSize, rawSize, rawOffset;
};

// Up to size bytes at an address of the image in memory, read through the section that holds it.
std::optional<std::vector<std::uint8_t>> ReadAt(const std::string &path,
                                                const std::vector<Section> &sections,
                                                std::uint32_t address, std::size_t size) {
    for (const Section &section : sections) {
        std::uint32_t extent = std::max(section.virtualSize, section.rawSize);
        if (address >= section.address && address - section.address < extent) {
            std::uint32_t into = address - section.address;
            if (into >= section.rawSize) {
                return std::nullopt;
            }
            size = std::min<std::size_t>(size, section.rawSize - into);
            return ReadFileBytes(path, std::uint64_t{section.rawOffset} + into, size);
        }
    }
    return std::nullopt;
}

// The DLL names of the import directory at this address: one descriptor of 20 bytes a DLL, its
// name's address at offset 12, up to a descriptor of zeros.
std::vector<std::string> ImportNames(const std::string &path, const std::vector<Section> &sections,
                                     std::uint32_t directory) {
    std::vector<std::string> names;
    for (std::uint32_t at = directory; names.size() < 256; at += 20) {
        auto descriptor = ReadAt(path, sections, at, 20);
        if (!descriptor || descriptor->size() < 20 || Dword(*descriptor, 12) == 0) {
            break;
        }
        auto name = ReadAt(path, sections, Dword(*descriptor, 12), 256);
        if (!name) {
            break;
        }
        auto end = std::find(name->begin(), name->end(), 0);
        if (end != name->begin()) {
            names.emplace_back(name->begin(), end);
        }
    }
    return names;
}

// Reads the image by its addresses in memory, through the section that holds them, and its
// resources from the root of their tree (0 when it has none).
class ImageReader {
  public:
    ImageReader(const std::string &path, std::vector<Section> sections, std::uint32_t root)
        : path_(path), sections_(std::move(sections)), root_(root) {}

    // The data of the first resource of this type, with name 1 when there is one, else (unless
    // onlyOne) the first name; in its first language. Nothing when there is none or it cannot
    // be read.
    std::optional<std::vector<std::uint8_t>> Find(std::uint32_t type, bool onlyOne = false) {
        auto names = Child(0, type, false);
        if (!names) {
            return std::nullopt;
        }
        auto languages = Child(*names, 1, !onlyOne);
        if (!languages) {
            return std::nullopt;
        }
        auto data = Child(*languages, 0, true);
        if (!data) {
            return std::nullopt;
        }
        auto entry = Read(root_ + *data, 16);
        if (!entry || entry->size() < 16) {
            return std::nullopt;
        }
        std::size_t size = std::min<std::size_t>(Dword(*entry, 4), LargestResourceRead);
        return Read(Dword(*entry, 0), size);
    }

    // Bytes at an address of the image in memory, through the section that holds them.
    std::optional<std::vector<std::uint8_t>> Read(std::uint32_t address, std::size_t size) {
        return ReadAt(path_, sections_, address, size);
    }

  private:
    // The offset (from the root) that an entry of the directory at offset points to: the entry
    // with this id, or with orFirst the first entry when none has it.
    std::optional<std::uint32_t> Child(std::uint32_t directory, std::uint32_t id, bool orFirst) {
        auto header = Read(root_ + directory, 16);
        if (!header || header->size() < 16) {
            return std::nullopt;
        }
        std::size_t count = std::size_t{Word(*header, 12)} + Word(*header, 14);
        auto entries = Read(root_ + directory + 16, count * 8);
        if (!entries || entries->size() < count * 8 || count == 0) {
            return std::nullopt;
        }
        std::size_t chosen = count;
        for (std::size_t i = 0; i < count; i++) {
            if (Dword(*entries, i * 8) == id) {
                chosen = i;
                break;
            }
        }
        if (chosen == count) {
            if (!orFirst) {
                return std::nullopt;
            }
            chosen = 0;
        }
        return Dword(*entries, chosen * 8 + 4) & 0x7FFFFFFFu;
    }

    std::string path_;
    std::vector<Section> sections_;
    std::uint32_t root_;
};

// The texts of a version resource (UTF-16) as ASCII runs, other characters as '?'.
std::vector<std::string> TextRuns(const std::vector<std::uint8_t> &bytes) {
    std::vector<std::string> runs;
    std::string run;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned unit = bytes[i] | bytes[i + 1] << 8;
        if (unit >= 0x20 && unit != 0x7F) {
            run += unit < 0x7F ? static_cast<char>(unit) : '?';
        } else {
            if (run.size() >= 2) {
                runs.push_back(run);
            }
            run.clear();
        }
    }
    if (run.size() >= 2) {
        runs.push_back(run);
    }
    return runs;
}

// The fields of the version resource that "How User Account Control works" names for installer
// detection, with the text that follows each.
std::vector<std::pair<std::string, std::string>>
VersionTexts(const std::vector<std::uint8_t> &bytes) {
    static const char *const fields[] = {"CompanyName",      "ProductName",  "FileDescription",
                                         "OriginalFilename", "InternalName", "Vendor"};
    std::vector<std::string> runs = TextRuns(bytes);
    std::vector<std::pair<std::string, std::string>> texts;
    auto isField = [](const std::string &run) {
        return std::find(std::begin(fields), std::end(fields), run) != std::end(fields);
    };
    for (std::size_t i = 0; i + 1 < runs.size(); i++) {
        if (isField(runs[i]) && !isField(runs[i + 1])) {
            texts.emplace_back(runs[i], runs[i + 1]);
        }
    }
    return texts;
}

} // namespace

std::string MachineName(std::uint16_t machine) {
    switch (machine) {
    case MachineI386:
        return "i386 (32-bit x86)";
    case MachineAmd64:
        return "amd64 (64-bit x64)";
    case MachineArm64:
        return "arm64 (64-bit ARM)";
    case MachineArmNt:
        return "armnt (32-bit ARM)";
    case 0x0200:
        return "ia64 (Itanium)";
    default:
        char text[32];
        std::snprintf(text, sizeof text, "0x%04X", machine);
        return std::string("unknown machine ") + text;
    }
}

namespace {

// A manifest's text: one in UTF-16 is read through its ASCII characters, which hold every name
// looked for here.
std::string ManifestText(const std::vector<std::uint8_t> &manifest) {
    bool wide = manifest.size() >= 2 && (manifest[1] == 0 || manifest[0] == 0xFF);
    std::string text;
    for (std::size_t i = wide && manifest[0] == 0xFF ? 2 : 0; i < manifest.size();
         i += wide ? 2 : 1) {
        text += static_cast<char>(manifest[i]);
    }
    return text;
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An element's or attribute's name without its namespace prefix ("ms_asmv3:").
std::string LocalName(const std::string &name) {
    return name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
}

// Reads a tag's attributes from *p, each name="value" or name='value', up to its '>'; gives the
// value of "level", or "" without one. *p ends at the '>' or where the text stops being XML.
std::string LevelAttribute(const std::string &text, std::size_t *p) {
    std::string level;
    std::size_t &at = *p;
    while (at < text.size() && text[at] != '>') {
        if (Blank(text[at]) || text[at] == '/') {
            at++;
            continue;
        }
        std::size_t nameEnd = at;
        while (nameEnd < text.size() && !Blank(text[nameEnd]) && text[nameEnd] != '=' &&
               text[nameEnd] != '>') {
            nameEnd++;
        }
        std::string attribute = LocalName(text.substr(at, nameEnd - at));
        for (at = nameEnd; at < text.size() && Blank(text[at]); at++) {
        }
        if (at >= text.size() || text[at] != '=') {
            continue; // not an attribute: read on
        }
        for (at++; at < text.size() && Blank(text[at]); at++) {
        }
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
            break; // not XML
        }
        std::size_t close = text.find(text[at], at + 1);
        if (close == std::string::npos) {
            break;
        }
        if (attribute == "level") {
            level = text.substr(at + 1, close - at - 1);
        }
        at = close + 1;
    }
    return level;
}

} // namespace

std::string ExecutionLevel(const std::vector<std::uint8_t> &manifest) {
    std::string text = ManifestText(manifest);
    // Read as XML: comments, processing instructions, CDATA and declarations are skipped; the
    // element is found by its local name, whatever its namespace prefix
    // ("ms_asmv3:requestedExecutionLevel"), and its attribute "level" likewise.
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        auto skip = [&](const char *open, const char *close) {
            if (text.compare(at, std::strlen(open), open) != 0) {
                return false;
            }
            std::size_t end = text.find(close, at + std::strlen(open));
            at = end == std::string::npos ? text.size() : end + std::strlen(close);
            return true;
        };
        if (skip("<!--", "-->") || skip("<![CDATA[", "]]>") || skip("<?", "?>") ||
            skip("<!", ">") || skip("</", ">")) {
            continue;
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < text.size() && !Blank(text[nameEnd]) && text[nameEnd] != '/' &&
               text[nameEnd] != '>') {
            nameEnd++;
        }
        std::string name = LocalName(text.substr(at + 1, nameEnd - at - 1));
        std::size_t p = nameEnd;
        std::string level = LevelAttribute(text, &p);
        if (name == "requestedExecutionLevel") {
            return level;
        }
        at = p;
    }
    return "";
}

std::uint16_t ProcessMachine(const ProgramFile &file, std::uint16_t native) {
    bool anyCpu = file.managed && file.header.magic == 0x10B && (file.clrFlags & ClrIlOnly) &&
                  !(file.clrFlags & (Clr32BitRequired | Clr32BitPreferred));
    if (anyCpu && (native == MachineAmd64 || native == MachineArm64)) {
        return native;
    }
    return file.header.machine;
}

std::string ManifestSource(const ProgramFile &file) {
    return file.manifestFile.empty() ? "embedded (resource 1)" : file.manifestFile;
}

std::string ProgramMachineName(const ProgramFile &file) {
    std::string name = MachineName(file.header.machine);
    if (!file.managed) {
        return name;
    }
    if (file.header.magic == 0x10B && (file.clrFlags & ClrIlOnly) &&
        !(file.clrFlags & Clr32BitRequired)) {
        return name + (file.clrFlags & Clr32BitPreferred
                           ? ", a .NET program for any CPU that prefers 32 bits: a 32-bit process"
                           : ", a .NET program for any CPU: a 64-bit process on 64-bit Windows");
    }
    return name + ", a .NET program";
}

namespace {

// Without an embedded manifest, Windows takes NAME.EXE.manifest beside the program.
void ReadExternalManifest(const std::string &path, ProgramFile *file) {
    if (auto bytes = ReadFileBytes(path + ".manifest", 0, LargestResourceRead)) {
        file->hasManifest = true;
        file->manifestFile = path + ".manifest";
        file->executionLevel = ExecutionLevel(*bytes);
    }
}

// What the image's directories hold, read through its section table: the DLLs it imports, its
// CLR header, its manifest and its version texts.
void ReadDirectories(const std::string &path, const winsupport::PeHeader &header,
                     ProgramFile *file) {
    auto table = ReadFileBytes(path, std::uint64_t{header.signature} + 24 + header.optionalSize,
                               header.sections * 40u);
    if (!table) {
        file->manifestProblem = "its section table cannot be read";
        return;
    }
    std::vector<Section> list;
    for (std::size_t i = 0; i + 40 <= table->size(); i += 40) {
        list.push_back(Section{Dword(*table, i + 12), Dword(*table, i + 8), Dword(*table, i + 16),
                               Dword(*table, i + 20)});
    }
    if (header.imports != 0) {
        file->imports = ImportNames(path, list, header.imports);
    }
    ImageReader reader(path, list, header.resources);
    if (header.clrHeader != 0) {
        // IMAGE_COR20_HEADER: its Flags at offset 16.
        if (auto clr = reader.Read(header.clrHeader, 20); clr && clr->size() == 20) {
            file->managed = true;
            file->clrFlags = Dword(*clr, 16);
        }
    }
    if (auto manifest = header.resources ? reader.Find(ResourceManifest, true) : std::nullopt) {
        file->hasManifest = true;
        file->executionLevel = ExecutionLevel(*manifest);
    } else {
        ReadExternalManifest(path, file);
    }
    if (auto version = header.resources ? reader.Find(ResourceVersion) : std::nullopt) {
        file->versionTexts = VersionTexts(*version);
    }
}

} // namespace

ProgramFile ReadProgramFile(const std::string &path) {
    ProgramFile file;
    PathState state = ExaminePath(path);
    if (state.folder) {
        file.folder = true;
        return file;
    }
    if (!state.exists) {
        file.error = state.error;
        return file;
    }
    std::optional<winsupport::PeHeader> header =
        winsupport::ReadPeHeader([&path](std::uint64_t offset, std::size_t size) {
            return ReadFileBytes(path, offset, size);
        });
    if (!header) {
        return file; // unreadable; ReadFileBytes does not say why, so no error is named
    }
    file.readable = true;
    file.header = *header;
    if (header->kind != winsupport::PeHeader::Pe) {
        return file;
    }
    if (header->resources == 0 && header->clrHeader == 0 && header->imports == 0) {
        ReadExternalManifest(path, &file);
    } else {
        ReadDirectories(path, *header, &file);
    }
    return file;
}

} // namespace diag

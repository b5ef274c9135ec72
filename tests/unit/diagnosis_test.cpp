// The diagnosis (LAUNCHCK.EXE) against the simulated Windows machine: the launcher's own decision
// run through the seam, and what the diagnosis finds where Wine cannot show it: values in the
// other registry view and in the virtual store, installer detection, programs Windows cannot run.
#include "arguments.h"
#include "checks.h"
#include "diagnosis.h"
#include "launcher.h"
#include "simulated_access.h"
#include "simulated_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

namespace {

constexpr char Launcher[] = "C:\\LAUNCHER\\LAUNCH.EXE";

// A PE image as a linker lays it out, reduced to what the diagnosis reads: the headers, one
// resource section with a manifest and a version resource when given.
struct Image {
    std::uint16_t machine = diag::MachineI386;
    std::uint16_t subsystem = 2;            // Windows GUI
    std::uint16_t characteristics = 0x0102; // executable, 32-bit
    std::string manifest;                   // RT_MANIFEST, none when empty
    std::string description;                // the version resource's FileDescription
    std::uint32_t manifestName = 1;         // the manifest's resource ID
    std::optional<std::uint32_t> clrFlags;  // a CLR header with these flags: a .NET program
    std::vector<std::string> imports;       // the DLLs of its import directory
};

void Put(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value, int size) {
    if (bytes.size() < at + static_cast<std::size_t>(size)) {
        bytes.resize(at + static_cast<std::size_t>(size));
    }
    for (int i = 0; i < size; i++) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::vector<std::uint8_t> Utf16(const std::string &text) {
    std::vector<std::uint8_t> bytes;
    for (char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::vector<std::uint8_t> Build(const Image &image) {
    constexpr std::uint32_t pe = 0x40, resourceAddress = 0x1000, resourceOffset = 0x200;
    bool plus = image.machine != diag::MachineI386 && image.machine != diag::MachineArmNt;
    std::uint16_t optionalSize = plus ? 240 : 224;
    std::vector<std::uint8_t> bytes = {'M', 'Z'};
    Put(bytes, 0x3C, pe, 4);
    Put(bytes, pe, 0x4550, 4);
    Put(bytes, pe + 4, image.machine, 2);
    Put(bytes, pe + 6, 1, 2);
    Put(bytes, pe + 20, optionalSize, 2);
    Put(bytes, pe + 22, image.characteristics, 2);
    std::uint32_t optional = pe + 24;
    Put(bytes, optional, plus ? 0x20B : 0x10B, 2);
    Put(bytes, optional + 68, image.subsystem, 2);
    std::uint32_t directories = optional + (plus ? 112 : 96);
    Put(bytes, directories - 4, 16, 4);

    // The resource tree: one type each, name 1, language 0x409.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> types;
    if (!image.description.empty()) {
        std::vector<std::uint8_t> version = Utf16("VS_VERSION_INFO");
        for (const std::string &text : {std::string("FileDescription"), image.description}) {
            std::vector<std::uint8_t> wide = Utf16(text);
            version.insert(version.end(), wide.begin(), wide.end());
        }
        types.emplace_back(16, version);
    }
    if (!image.manifest.empty()) {
        types.emplace_back(24,
                           std::vector<std::uint8_t>(image.manifest.begin(), image.manifest.end()));
    }
    std::vector<std::uint8_t> tree;
    Put(tree, 14, static_cast<std::uint32_t>(types.size()), 2);
    std::uint32_t at = 16 + 8 * static_cast<std::uint32_t>(types.size());
    for (std::size_t i = 0; i < types.size(); i++) {
        const auto &[type, data] = types[i];
        Put(tree, 16 + 8 * i, type, 4);
        Put(tree, 16 + 8 * i + 4, 0x80000000u | at, 4);
        Put(tree, at + 14, 1, 2);
        Put(tree, at + 16, type == 24 ? image.manifestName : 1, 4);
        Put(tree, at + 20, 0x80000000u | (at + 24), 4);
        Put(tree, at + 24 + 14, 1, 2);
        Put(tree, at + 24 + 16, 0x409, 4);
        Put(tree, at + 24 + 20, at + 48, 4);
        Put(tree, at + 48, resourceAddress + at + 64, 4);
        Put(tree, at + 52, static_cast<std::uint32_t>(data.size()), 4);
        tree.resize(at + 64);
        tree.insert(tree.end(), data.begin(), data.end());
        tree.resize((tree.size() + 3) / 4 * 4);
        at = static_cast<std::uint32_t>(tree.size());
    }
    if (!types.empty()) {
        Put(bytes, directories + 16, resourceAddress, 4);
        Put(bytes, directories + 20, static_cast<std::uint32_t>(tree.size()), 4);
    }
    if (image.clrFlags) {
        // IMAGE_COR20_HEADER after the resources: its size, then Flags at offset 16.
        std::uint32_t clr = static_cast<std::uint32_t>(tree.size());
        Put(tree, clr, 72, 4);
        Put(tree, clr + 16, *image.clrFlags, 4);
        Put(tree, clr + 71, 0, 1);
        Put(bytes, directories + 14 * 8, resourceAddress + clr, 4);
        Put(bytes, directories + 14 * 8 + 4, 72, 4);
    }
    // The import directory after the resources: a descriptor of 20 bytes a DLL, the name's
    // address at offset 12, a descriptor of zeros, then the names.
    if (!image.imports.empty()) {
        std::uint32_t descriptors = static_cast<std::uint32_t>((tree.size() + 3) / 4 * 4);
        std::uint32_t names =
            descriptors + 20 * static_cast<std::uint32_t>(image.imports.size() + 1);
        tree.resize(names);
        for (std::size_t i = 0; i < image.imports.size(); i++) {
            Put(tree, descriptors + 20 * i + 12,
                resourceAddress + static_cast<std::uint32_t>(tree.size()), 4);
            tree.insert(tree.end(), image.imports[i].begin(), image.imports[i].end());
            tree.push_back(0);
        }
        Put(bytes, directories + 8, resourceAddress + descriptors, 4);
        Put(bytes, directories + 12, names - descriptors, 4);
    }
    std::uint32_t section = optional + optionalSize;
    Put(bytes, section + 8, static_cast<std::uint32_t>(tree.size()), 4);
    Put(bytes, section + 12, resourceAddress, 4);
    Put(bytes, section + 16, static_cast<std::uint32_t>(tree.size()), 4);
    Put(bytes, section + 20, resourceOffset, 4);
    bytes.resize(resourceOffset);
    bytes.insert(bytes.end(), tree.begin(), tree.end());
    return bytes;
}

std::string Manifest(const std::string &level) {
    return "<?xml version=\"1.0\"?><assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">"
           "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
           "<requestedExecutionLevel level=\"" +
           level +
           "\" uiAccess=\"false\"/></requestedPrivileges></security></trustInfo>"
           "</assembly>";
}

const std::string ProductKeyText = "SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000";
const std::string StoreKey =
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Talvox\\Ombrik\\Quarlo\\"
    "1.000";

class Diagnosis : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Reset();
        sim::AddFile(Launcher, Build(Image{}));
    }

    static void Register(const std::string &folder, sim::Hive hive = sim::Hive::Machine) {
        sim::SetStringValue(hive, hive == sim::Hive::CurrentUser ? StoreKey : ProductKeyText,
                            "AppPath", folder);
    }

    static diag::Diagnosis Run(const std::string &tail = "", bool startForReal = false) {
        diag::Request request;
        request.launcher = Launcher;
        request.tail = tail;
        request.startForReal = startForReal;
        diag::Diagnosis d = diag::Diagnose(request);
        // Every finding is a Problem or a Note as the table of codes says its code is.
        for (const diag::Finding &f : d.findings) {
            diag::Kind kind = diag::EntryOf(f.code).kind;
            EXPECT_TRUE(kind == diag::Kind::ProblemOrNote ||
                        f.blocks == (kind == diag::Kind::Problem))
                << diag::Id(f.code) << (f.blocks ? " is a Problem" : " is a Note");
        }
        return d;
    }

    // Whether a finding with this identifier is there: a Problem (blocks) or a Note.
    static bool Finds(const diag::Diagnosis &d, const std::string &id, bool blocks = true) {
        return std::any_of(d.findings.begin(), d.findings.end(), [&](const diag::Finding &f) {
            return diag::Id(f.code) == id && f.blocks == blocks;
        });
    }

    static bool Says(const diag::Diagnosis &d, const std::string &text, bool blocks = true) {
        return std::any_of(d.findings.begin(), d.findings.end(), [&](const diag::Finding &f) {
            std::string words = f.problem + " " + f.todo;
            for (const std::string &command : f.commands) {
                words += "\n" + command;
            }
            return f.blocks == blocks && words.find(text) != std::string::npos;
        });
    }
};

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(Diagnosis, RunsTheLaunchersDecisionAndStartsNothing) {
    Register("E:\\PROD\\X");
    sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
    sim::AddFile("E:\\PROD\\X\\EDITOR.EXE", Build(Image{}));
    std::string registry = sim::RegistryDump();
    struct Case {
        const char *tail;
        const char *outcome, *program;
    } cases[] = {{"", "main", "E:\\PROD\\X\\QUARLO.EXE"},
                 {"editor", "editor", "E:\\PROD\\X\\EDITOR.EXE"},
                 {"EDITOR ", "main", "E:\\PROD\\X\\QUARLO.EXE"},
                 {"\"EDITOR\"", "main", "E:\\PROD\\X\\QUARLO.EXE"}};
    for (const Case &c : cases) {
        diag::Diagnosis d = Run(c.tail);
        EXPECT_EQ(d.tail, c.tail);
        EXPECT_EQ(diag::PredictionBlock(d),
                  std::string("prediction.outcome=") + c.outcome +
                      "\nprediction.program=" + c.program +
                      "\nprediction.directory=E:\\PROD\\X\nprediction.entry==E:=E:\\PROD\\X\n"
                      "prediction.box=\nprediction.problems=\nprediction.exit=0\n")
            << c.tail;
        EXPECT_EQ(diag::ExitCode(d), 0) << c.tail;
        EXPECT_TRUE(d.findings.empty()) << d.findings.front().problem;
    }
    EXPECT_TRUE(sim::Starts().empty());
    EXPECT_TRUE(sim::Boxes().empty());
    EXPECT_EQ(sim::RegistryDump(), registry);
    EXPECT_EQ(sim::OpenKeyCount(), 0);
}

// Under code page 932 the folder name 0x95 0x5C is one character whose second byte is a
// backslash: the program lies in that folder, not beside a folder "\x95".
TEST_F(Diagnosis, FolderEndingInATrailByte5CIsOneName) {
    sim::SetCodePage(932);
    const std::string folder = "E:\\PROD\\\x95\x5C";
    Register(folder);
    sim::AddFile(folder + "\\QUARLO.EXE", Build(Image{}));
    diag::Diagnosis d = Run();
    EXPECT_EQ(d.program, folder + "\\QUARLO.EXE");
    EXPECT_EQ(d.directory, folder);
    EXPECT_TRUE(d.findings.empty()) << d.findings.front().problem;
}

TEST_F(Diagnosis, TakesTheTailFromTheWholeCommandLineAsTheLauncherDoes) {
    Register("E:\\PROD\\X");
    sim::AddFile("E:\\PROD\\X\\EDITOR.EXE", Build(Image{}));
    diag::Request request;
    request.launcher = Launcher;
    request.commandLine = "\"C:\\LAUNCHER\\LAUNCH.EXE\"   EdItOr";
    diag::Diagnosis d = diag::Diagnose(request);
    EXPECT_EQ(d.tail, "EdItOr");
    EXPECT_EQ(d.outcome, diag::Outcome::Editor);
}

TEST_F(Diagnosis, BoxIsToldWithItsExactTextAndTheReason) {
    Register("E:\\GONE");
    diag::Diagnosis d = Run();
    EXPECT_EQ(diag::PredictionBlock(d),
              "prediction.outcome=box\nprediction.program=\nprediction.directory=\n"
              "prediction.entry=\nprediction.box=Could not change to directory E:\\GONE!%0A%0A"
              "Please run the installation program.\nprediction.problems=LC203\n"
              "prediction.exit=1\n");
    EXPECT_TRUE(Finds(d, "LC203"));
    EXPECT_EQ(diag::ExitCode(d), 1);
    std::vector<std::string> lines = Lines(diag::ReportText(d));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Result: LAUNCH.EXE would show the \"Launch Error\" box", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Problem: [LC203] ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("To do: Reinstall the product", 0), 0u);
    // After the findings and their commands, a blank line, then each code's page in the release.
    EXPECT_NE(diag::ReportText(d).find(
                  "\n\nThe codes, in the release's pages: docs\\findings.html#lc203\n"),
              std::string::npos)
        << diag::ReportText(d);
}

// Each reason the box comes for the registered folder is its own Problem, the one the report
// leads with and the only one the prediction record names.
TEST_F(Diagnosis, EachFolderTheBoxComesForHasItsOwnCode) {
    const std::string deep = "E:\\" + std::string(255, 'D'); // 258 characters: the longest entered
    struct Case {
        const char *name;
        std::string folder;     // AppPath
        bool file = false;      // the path is a file
        bool made = false;      // the folder exists
        bool failEnter = false; // the launcher's SetCurrentDirectoryA fails
        const char *id;
    } cases[] = {
        {"empty", "", false, false, false, "LC201"},
        {"gone", "E:\\GONE", false, false, false, "LC203"},
        {"a file", "E:\\PROD\\X", true, false, false, "LC204"},
        {"too deep to enter", deep + "D", false, true, false, "LC205"},
        {"entered here, not by the launcher", deep, false, true, true, "LC206"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Register(c.folder);
        if (c.file) {
            sim::AddFile(c.folder);
        }
        if (c.made) {
            sim::AddFolder(c.folder);
        }
        if (c.failEnter) {
            sim::FailCall("SetCurrentDirectoryA");
        }
        diag::Diagnosis d = Run();
        EXPECT_EQ(d.outcome, diag::Outcome::Box);
        ASSERT_FALSE(d.findings.empty());
        EXPECT_EQ(diag::Id(d.findings.front().code), std::string(c.id)) << diag::ReportText(d);
        EXPECT_NE(
            diag::PredictionBlock(d).find("\nprediction.problems=" + std::string(c.id) + "\n"),
            std::string::npos)
            << diag::PredictionBlock(d);
    }
}

// AppPath names a folder whose name the ANSI code page cannot hold: LAUNCH.EXE reads another
// name and shows its box. LC207 names the folder as stored, and its command the folder's short
// name, where the volume made one that LAUNCH.EXE reads; a stored name that is no folder is LC203
// as before. The report's facts show, for LC207, the stored name, LAUNCH.EXE's reading and the
// short name.
TEST_F(Diagnosis, FolderNamedOutsideTheCodePage) {
    const std::string stored = "E:\\\xCE\xA9MEGA"; // the model's bytes for a name like "E:\Ωmega"
    struct Case {
        const char *shortName;
        bool exists;
        const char *id, *command;      // command "" for none
        const char *shortLine;         // the report's words on the short name, nullptr for no lines
        bool shortNameForeign = false; // the short name is outside the code page too
    } cases[] = {
        {"E:\\OMEGA~1", true, "LC207",
         "reg add \"HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\" /v AppPath /t REG_SZ /d "
         "\"E:\\OMEGA~1\" /f /reg:32",
         "\"E:\\OMEGA~1\", which LAUNCH.EXE reads unchanged"},
        {"", true, "LC207", "", "none (Windows gives this folder no short name)"},
        {"E:\\\xCE\xA9MEGA~1", true, "LC207", "",
         "\"E:\\\\xCE\\xA9MEGA~1\", which LAUNCH.EXE cannot read either", true},
        {"E:\\OMEGA~1", false, "LC203", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortName);
        SetUp();
        std::vector<sim::WindowsState::ForeignName> foreign = {{"E:\\O?EGA", stored, c.shortName}};
        if (c.shortNameForeign) {
            foreign.push_back({"E:\\O?EGA~1", c.shortName, ""});
        }
        sim::SetWindowsState({.foreignNames = foreign});
        Register("E:\\O?EGA");
        if (c.exists) {
            sim::AddFile(stored + "\\QUARLO.EXE", Build(Image{}));
        }
        diag::Diagnosis d = Run();
        EXPECT_EQ(d.outcome, diag::Outcome::Box);
        auto found = std::find_if(d.findings.begin(), d.findings.end(),
                                  [](const diag::Finding &f) { return f.blocks; });
        ASSERT_NE(found, d.findings.end()) << diag::ReportText(d);
        EXPECT_EQ(diag::Id(found->code), std::string(c.id)) << diag::ReportText(d);
        EXPECT_EQ(found->commands,
                  *c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{})
            << diag::ReportText(d);
        // The two lines after the registered folder's own: the stored name's facts, or the blank
        // line before the machine's.
        std::vector<std::string> lines = Lines(diag::ReportText(d));
        auto folder = std::find(lines.begin(), lines.end(), "The registered folder \"E:\\O?EGA\"");
        ASSERT_GE(lines.end() - folder, 4);
        std::vector<std::string> facts = {"", "This machine and this run"};
        if (c.shortLine) {
            facts = {"  AppPath as stored: \"E:\\\\xCE\\xA9MEGA\", a folder (read through the W "
                     "functions); LAUNCH.EXE, an ANSI program, reads it as \"E:\\O?EGA\" (code "
                     "page 1252)",
                     std::string("  Its short name:    ") + c.shortLine};
        }
        EXPECT_EQ(std::vector<std::string>(folder + 2, folder + 4), facts) << diag::ReportText(d);
    }
}

// Every search case: the diagnosis names the file that the simulated WinExec starts when the
// request is made for real (--try), and the decision's only action is that request.
TEST_F(Diagnosis, FindsTheProgramWinExecStarts) {
    struct Case {
        const char *name;
        bool registered;
        std::vector<const char *> files;
        bool noCurrentDirectory;
        const char *found;
    } cases[] = {
        {"in the install folder",
         true,
         {"E:\\PROD\\X\\QUARLO.EXE"},
         false,
         "E:\\PROD\\X\\QUARLO.EXE"},
        {"beside the launcher first",
         true,
         {"E:\\PROD\\X\\QUARLO.EXE", "C:\\LAUNCHER\\QUARLO.EXE"},
         false,
         "C:\\LAUNCHER\\QUARLO.EXE"},
        {"current directory left out", true, {"E:\\PROD\\X\\QUARLO.EXE"}, true, ""},
        {"on PATH", true, {"C:\\WINDOWS\\QUARLO.EXE"}, false, "C:\\WINDOWS\\QUARLO.EXE"},
        {"the 16-bit system folder",
         true,
         {"C:\\WINDOWS\\SYSTEM\\QUARLO.EXE"},
         false,
         "C:\\WINDOWS\\SYSTEM\\QUARLO.EXE"},
        {"nowhere", true, {}, false, ""},
        {"setup beside the launcher",
         false,
         {"C:\\LAUNCHER\\SETUP1\\SETUP.EXE"},
         true,
         "C:\\LAUNCHER\\SETUP1\\SETUP.EXE"},
        {"setup nowhere", false, {"C:\\START\\SETUP1\\SETUP.EXE"}, false, ""},
    };
    for (const Case &c : cases) {
        SetUp();
        if (c.registered) {
            Register("E:\\PROD\\X");
            sim::AddFolder("E:\\PROD\\X");
        }
        for (const char *file : c.files) {
            sim::AddFile(file, Build(Image{.manifest = Manifest("asInvoker")}));
        }
        if (c.noCurrentDirectory) {
            sim::SetVariable("NoDefaultCurrentDirectoryInExePath", "1");
        }
        diag::Diagnosis d = Run("", true);
        ASSERT_EQ(sim::Starts().size(), 1u) << c.name;
        EXPECT_EQ(sim::Starts()[0].resolvedProgram, c.found) << c.name;
        EXPECT_EQ(d.search.found, c.found) << c.name;
        EXPECT_EQ(d.program, c.found) << c.name;
        ASSERT_TRUE(d.decision.start && d.decision.start->tried) << c.name;
        EXPECT_EQ(d.decision.start->tried->WinExecResult(), *c.found ? 33u : 2u) << c.name;
        EXPECT_EQ(diag::ExitCode(d), c.registered && *c.found ? 0 : 1) << c.name;
    }
}

// --try: a start Windows refuses, and a program that ends at once with an NTSTATUS error, stand
// in the way, each named with Windows' error or the status; a program that keeps running does
// not, and one that ends at once with a code of its own (0 when it hands off) is only a Note.
TEST_F(Diagnosis, TriedStartThatIsRefusedOrFailsAtOnceBlocks) {
    struct Case {
        const char *name;
        sim::StartOutcome outcome;
        const char *says; // part of the finding, "" for none
        bool blocks;
    } cases[] = {
        {"keeps running", {}, "", false},
        {"not a valid program", {.refusedWith = 193}, "ERROR_BAD_EXE_FORMAT", true},
        {"needs elevation", {.refusedWith = 740}, "ERROR_ELEVATION_REQUIRED", true},
        {"blocked by AppLocker", {.refusedWith = 1260}, "ERROR_ACCESS_DISABLED_BY_POLICY", true},
        {"side-by-side", {.refusedWith = 14001}, "ERROR_SXS_CANT_GEN_ACTCTX", true},
        {"a DLL missing",
         {.endedWith = 0xC0000135},
         "exit code 3221225781 (0xC0000135), STATUS_DLL_NOT_FOUND",
         true},
        {"crashes at once", {.endedWith = 0xC0000005}, "STATUS_ACCESS_VIOLATION", true},
        {"hands off, exit code 0", {.endedWith = 0}, "with exit code 0 (0x00000000)", false},
        {"ends with a code of its own", {.endedWith = 1}, "with exit code 1 (0x00000001)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Register("E:\\PROD\\X");
        sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
        sim::SetStartOutcome("E:\\PROD\\X\\QUARLO.EXE", c.outcome);
        diag::Diagnosis untried = Run();
        EXPECT_EQ(diag::ExitCode(untried), 0);
        EXPECT_TRUE(sim::Starts().empty());

        diag::Diagnosis d = Run("", true);
        ASSERT_EQ(sim::Starts().size(), 1u);
        EXPECT_EQ(diag::ExitCode(d), c.blocks ? 1 : 0);
        // LC701 a refusal, LC702 an NTSTATUS error at once, LC703 an end of the program's own.
        const char *id = c.outcome.refusedWith                ? "LC701"
                         : !c.outcome.endedWith               ? ""
                         : *c.outcome.endedWith >= 0xC0000000 ? "LC702"
                                                              : "LC703";
        EXPECT_EQ(d.findings.empty() ? "" : diag::Id(d.findings.front().code), std::string(id));
        EXPECT_EQ(*id != 0 && Finds(d, id, c.blocks), *c.says != 0);
        if (*c.says) {
            EXPECT_TRUE(Says(d, c.says, c.blocks)) << diag::ReportText(d);
        }
        EXPECT_EQ(d.program.empty(), c.outcome.refusedWith != 0);
        std::string first = Lines(diag::ReportText(d)).front();
        EXPECT_EQ(first.find("refused when tried") != std::string::npos, c.outcome.refusedWith != 0)
            << first;
    }
}

// The program's path must fit MAX_PATH for WinExec: from a folder of 249 characters it is not
// found, though the file is there; from one of 248 it starts.
TEST_F(Diagnosis, ProgramPathLongerThanMaxPathIsNotFound) {
    for (std::size_t length : {248u, 249u}) {
        SetUp();
        std::string folder = "E:\\" + std::string(length - 3, 'L');
        Register(folder);
        sim::AddFile(folder + "\\QUARLO.EXE", Build(Image{}));
        diag::Diagnosis d = Run();
        EXPECT_EQ(d.program.empty(), length == 249) << length;
        EXPECT_EQ(diag::ExitCode(d), length == 249 ? 1 : 0) << length;
        EXPECT_EQ(Finds(d, "LC302"), length == 249) << length;
    }
}

// The DLLs the program imports, and those of the product's DLLs, are looked for where the loader
// looks: the activation context of the program's manifest first, then the known DLLs, then the
// folders; API sets as Windows answers for them. One found nowhere stands in the way, named with
// what to install; a healthy product, whichever way its DLLs come, is no Problem.
TEST_F(Diagnosis, DllsAreLookedForWhereTheLoaderLooks) {
    const std::string folder = "E:\\PROD\\X";
    const std::string assembly = "E:\\PROD\\X\\Microsoft.VC90.CRT\\";
    const std::vector<std::string> all = {
        "C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL", "E:\\PROD\\X\\VCRUNTIME140.DLL",
        "E:\\PROD\\X\\QUARLOCORE.DLL", "C:\\WINDOWS\\QUARLOAUX.DLL"};
    const std::vector<std::string> noRuntime = {"C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL",
                                                "E:\\PROD\\X\\QUARLOCORE.DLL",
                                                "C:\\WINDOWS\\QUARLOAUX.DLL"};
    const sim::WindowsState::Redirect toAssembly = {folder + "\\QUARLO.EXE", "VCRUNTIME140.dll",
                                                    assembly + "Microsoft.VC90.CRT.manifest"};
    struct Case {
        const char *name;
        std::vector<std::string> files; // DLLs present, full paths
        sim::WindowsState state;
        const char *id; // the finding, "" for none
        bool blocks;
        const char *runtimeFrom; // where VCRUNTIME140.dll is found, "" for nowhere
    } cases[] = {
        {"everything there", all, {}, "", false, "E:\\PROD\\X\\VCRUNTIME140.DLL"},
        {"the C++ runtime missing", noRuntime, {}, "LC402", true, ""},
        {"a DLL of the product's needs one that is missing",
         {"C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL", "E:\\PROD\\X\\VCRUNTIME140.DLL",
          "E:\\PROD\\X\\QUARLOCORE.DLL"},
         {},
         "LC402",
         true,
         "E:\\PROD\\X\\VCRUNTIME140.DLL"},
        {"the runtime in the system folder",
         {"C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL", "C:\\WINDOWS\\SYSTEM32\\VCRUNTIME140.DLL",
          "E:\\PROD\\X\\QUARLOCORE.DLL", "C:\\WINDOWS\\QUARLOAUX.DLL"},
         {},
         "",
         false,
         "C:\\WINDOWS\\SYSTEM32\\VCRUNTIME140.DLL"},
        {"the runtime through a private assembly of the manifest",
         [&] {
             auto files = noRuntime;
             files.push_back(assembly + "VCRUNTIME140.DLL");
             return files;
         }(),
         {.redirects = {toAssembly}},
         "",
         false,
         "E:\\PROD\\X\\MICROSOFT.VC90.CRT\\VCRUNTIME140.DLL"},
        {"the private assembly lacks the runtime",
         noRuntime,
         {.redirects = {toAssembly}},
         "LC403",
         true,
         ""},
        {"a stale copy of a known DLL beside the program: the system's is loaded",
         [&] {
             auto files = all;
             files.push_back("E:\\PROD\\X\\KERNEL32.DLL");
             return files;
         }(),
         {.knownDlls = {"kernel32.dll"}},
         "",
         false,
         "E:\\PROD\\X\\VCRUNTIME140.DLL"},
        {"an api- set this Windows lacks",
         all,
         {.apiSetsAbsent = {"api-ms-win-crt-runtime-l1-1-0.dll"}},
         "LC404",
         true,
         "E:\\PROD\\X\\VCRUNTIME140.DLL"},
        {"an ext- set this edition lacks: only a Note",
         all,
         {.apiSetsAbsent = {"ext-ms-win-gdi-l1-1-0.dll"}},
         "LC405",
         false,
         "E:\\PROD\\X\\VCRUNTIME140.DLL"},
        {"no IsApiSetImplemented: nothing said of API sets",
         all,
         {.apiSetsAbsent = {"api-ms-win-crt-runtime-l1-1-0.dll"}, .apiSetQuery = false},
         "",
         false,
         "E:\\PROD\\X\\VCRUNTIME140.DLL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::SetWindowsState(c.state);
        Register(folder);
        sim::AddFile(folder + "\\QUARLO.EXE",
                     Build(Image{.imports = {"KERNEL32.dll", "api-ms-win-crt-runtime-l1-1-0.dll",
                                             "VCRUNTIME140.dll", "QUARLOCORE.DLL",
                                             "ext-ms-win-gdi-l1-1-0.dll"}}));
        for (const std::string &file : c.files) {
            bool core = file.find("QUARLOCORE") != std::string::npos;
            // The stale KERNEL32.DLL copy imports a DLL found nowhere: the loader never opens it.
            bool stale = file == "E:\\PROD\\X\\KERNEL32.DLL";
            std::vector<std::string> imports;
            if (core) {
                imports = {"KERNEL32.dll", "QUARLOAUX.DLL"};
            } else if (stale) {
                imports = {"NOWHERE.DLL"};
            }
            sim::AddFile(file, Build(Image{.characteristics = 0x2102, .imports = imports}));
        }
        diag::Diagnosis d = Run();
        EXPECT_EQ(diag::ExitCode(d), c.blocks ? 1 : 0) << diag::ReportText(d);
        if (*c.id) {
            ASSERT_EQ(d.findings.size(), 1u) << diag::ReportText(d);
            EXPECT_TRUE(Finds(d, c.id, c.blocks)) << diag::ReportText(d);
        } else {
            EXPECT_TRUE(d.findings.empty()) << diag::ReportText(d);
        }
        ASSERT_GE(d.dlls.size(), 5u);
        // KERNEL32.dll is the system's, never the stale copy beside the program.
        auto upper = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return text;
        };
        EXPECT_EQ(upper(d.dlls[0].found), "C:\\WINDOWS\\SYSTEM32\\KERNEL32.DLL");
        EXPECT_EQ(d.dlls[1].via, diag::DllLookup::ApiSet);
        EXPECT_EQ(upper(d.dlls[2].found), c.runtimeFrom);
    }
}

TEST_F(Diagnosis, ValueOnlyInTheOtherViewIsNamedWithTheFix) {
    sim::SetStringValue(sim::Hive::MachineOtherView, ProductKeyText, "AppPath", "E:\\PROD\\X");
    sim::AddFile("E:\\PROD\\X\\QUARLO.EXE");
    diag::Diagnosis d = Run();
    EXPECT_EQ(d.outcome, diag::Outcome::Setup);
    ASSERT_FALSE(d.findings.empty());
    EXPECT_NE(d.findings[0].problem.find("only in the 64-bit registry view"), std::string::npos);
    EXPECT_EQ(d.findings[0].commands,
              std::vector<std::string>{"reg add \"HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\" "
                                       "/v AppPath /t REG_SZ /d \"E:\\PROD\\X\" /f /reg:32"});
    EXPECT_TRUE(Finds(d, "LC303"));

    // 32-bit Windows has one view: nothing else to read, the product is simply not registered.
    sim::SetWindowsState({.windows64 = false, .nativeMachine = diag::MachineI386});
    d = Run();
    EXPECT_FALSE(d.other);
    EXPECT_NE(d.findings[0].problem.find("is not registered"), std::string::npos);
}

// A command line split into arguments as the C runtime splits it ("Parsing C Command-Line
// Arguments"), which reg.exe does: blanks separate, quotes group; 2n backslashes before a quote
// are n backslashes and the quote groups, 2n+1 are n and a literal quote.
std::vector<std::string> RuntimeArguments(const std::string &line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            at++;
        }
        if (at == line.size()) {
            break;
        }
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                backslashes++;
                at++;
            }
            if (at < line.size() && line[at] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    argument += '"';
                } else {
                    quoted = !quoted;
                }
                at++;
            } else {
                argument.append(backslashes, '\\');
                if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
                    argument += line[at++];
                }
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// Whether cmd.exe hands the line to the program as it stands: it replaces %NAME% (and !NAME!
// with delayed expansion) anywhere, and takes &, |, <, >, ^ and parentheses outside quotes as its
// own.
bool CommandPromptKeeps(const std::string &line) {
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '%' || c == '!' ||
                   (!quoted && std::string("&|<>^()").find(c) != std::string::npos)) {
            return false;
        }
    }
    return !quoted;
}

// reg.exe's add and delete of one value, on the simulated machine: "" when done, else why not.
// HKLM is the launcher's 32-bit view with /reg:32 (or on 32-bit Windows), the other view with
// /reg:64 or no view named (a 64-bit command prompt runs the 64-bit reg.exe).
std::string RunReg(const std::vector<std::string> &arguments) {
    if (arguments.size() < 3 || arguments[0] != "reg" ||
        (arguments[1] != "add" && arguments[1] != "delete")) {
        return "not a reg add or reg delete";
    }
    std::string key = arguments[2];
    std::optional<std::string> name, data, view;
    std::string type = "REG_SZ";
    bool force = false;
    for (std::size_t i = 3; i < arguments.size(); i++) {
        const std::string &option = arguments[i];
        bool last = i + 1 == arguments.size();
        if (option == "/v" && !last) {
            name = arguments[++i];
        } else if (option == "/t" && !last) {
            type = arguments[++i];
        } else if (option == "/d" && !last) {
            data = arguments[++i];
        } else if (option == "/f") {
            force = true;
        } else if (option == "/reg:32" || option == "/reg:64") {
            view = option;
        } else {
            return "reg refuses the argument [" + option + "]";
        }
    }
    if (!name || !force || type != "REG_SZ" || (arguments[1] == "add") != data.has_value()) {
        return "incomplete";
    }
    sim::Hive hive;
    if (key.rfind("HKLM\\", 0) == 0) {
        bool own = !sim::GetWindowsState().windows64 || view == "/reg:32";
        hive = own ? sim::Hive::Machine : sim::Hive::MachineOtherView;
    } else if (key.rfind("HKCU\\", 0) == 0) {
        hive = sim::Hive::CurrentUser;
    } else {
        return "an unknown root key";
    }
    key = key.substr(5);
    if (arguments[1] == "add") {
        sim::SetStringValue(hive, key, *name, *data);
        return "";
    }
    return sim::DeleteValue(hive, key, *name) ? "" : "no such value";
}

// Every command LAUNCHCK prints stands on a line of its own, reaches reg.exe unchanged through
// a command prompt, and, run there, mends what it names: LAUNCHCK then finds nothing in the way
// and the launcher starts the product's program.
TEST_F(Diagnosis, PastedCommandsMendWhatTheyName) {
    const std::string missing = "E:\\GONE";
    struct Case {
        const char *name;
        bool windows64;
        std::optional<std::string> ownView, otherView, store; // AppPath in each place
        std::string programFolder;                            // where QUARLO.EXE lies
        const char *command;                                  // the line expected, "" for none
        const char *program;                                  // what starts afterwards
    } cases[] = {
        {"only in the other view, with a trailing backslash", true, std::nullopt, "E:\\Quarlo64\\",
         std::nullopt, "E:\\Quarlo64",
         "reg add \"HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\" /v AppPath /t REG_SZ /d "
         "\"E:\\Quarlo64\\\\\" /f /reg:32",
         "E:\\Quarlo64\\QUARLO.EXE"},
        {"only in the other view, a drive root", true, std::nullopt, "E:\\", std::nullopt, "E:\\",
         "reg add \"HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\" /v AppPath /t REG_SZ /d "
         "\"E:\\\\\" /f /reg:32",
         "E:\\QUARLO.EXE"},
        {"only in the other view, blanks, an ampersand and a caret", true, std::nullopt,
         "E:\\Talvox & Co\\Quarlo ^2", std::nullopt, "E:\\Talvox & Co\\Quarlo ^2", nullptr,
         "E:\\Talvox & Co\\Quarlo ^2\\QUARLO.EXE"},
        {"folder missing, the program beside LAUNCH.EXE", true, missing, std::nullopt, std::nullopt,
         "C:\\LAUNCHER",
         "reg add \"HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\" /v AppPath /t REG_SZ /d "
         "\"C:\\LAUNCHER\" /f /reg:32",
         "C:\\LAUNCHER\\QUARLO.EXE"},
        {"folder missing on 32-bit Windows: one view, none named", false, missing, std::nullopt,
         std::nullopt, "C:\\LAUNCHER",
         "reg add \"HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\" /v AppPath /t REG_SZ /d "
         "\"C:\\LAUNCHER\" /f",
         "C:\\LAUNCHER\\QUARLO.EXE"},
        {"folder missing, the other view names the right one", true, missing, "E:\\PROD\\X\\",
         std::nullopt, "E:\\PROD\\X", nullptr, "E:\\PROD\\X\\QUARLO.EXE"},
        {"folder missing, the program nowhere", true, missing, std::nullopt, std::nullopt, "", "",
         nullptr},
        {"a stale copy in the virtual store", true, "E:\\PROD\\X", std::nullopt, "E:\\OLD",
         "E:\\PROD\\X",
         "reg delete \"HKCU\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\"
         "Talvox\\Ombrik\\Quarlo\\1.000\" /v AppPath /f /reg:64",
         "E:\\PROD\\X\\QUARLO.EXE"},
        {"a percent sign, which a command prompt replaces: no command", true, std::nullopt,
         "E:\\100%\\", std::nullopt, "E:\\100%", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::SetWindowsState({.windows64 = c.windows64,
                              .nativeMachine = static_cast<std::uint16_t>(
                                  c.windows64 ? diag::MachineAmd64 : diag::MachineI386)});
        if (c.ownView) {
            Register(*c.ownView);
        }
        if (c.otherView) {
            sim::SetStringValue(sim::Hive::MachineOtherView, ProductKeyText, "AppPath",
                                *c.otherView);
        }
        if (c.store) {
            Register(*c.store, sim::Hive::CurrentUser);
        }
        if (!c.programFolder.empty()) {
            std::string folder = c.programFolder;
            sim::AddFile(folder + (folder.back() == '\\' ? "" : "\\") + "QUARLO.EXE",
                         Build(Image{}));
        }
        diag::Diagnosis d = Run();
        ASSERT_EQ(diag::ExitCode(d), 1);
        std::vector<std::string> commands;
        for (const diag::Finding &finding : d.findings) {
            commands.insert(commands.end(), finding.commands.begin(), finding.commands.end());
        }
        // The words before the facts: labelled lines, and each command alone on its line.
        std::vector<std::string> lines = Lines(diag::ReportText(d));
        for (const std::string &line : lines) {
            if (line.empty()) {
                break;
            }
            bool labelled = false;
            for (const char *label : {"Result: ", "Problem: ", "Note: ", "To do: "}) {
                labelled = labelled || line.rfind(label, 0) == 0;
            }
            EXPECT_TRUE(labelled || std::count(commands.begin(), commands.end(), line) == 1)
                << "a line that is neither a finding nor a command: " << line;
        }
        for (const std::string &command : commands) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), command), 1) << command;
        }
        if (c.command) {
            EXPECT_EQ(commands, (*c.command ? std::vector<std::string>{c.command}
                                            : std::vector<std::string>{}));
        }
        if (!c.program) {
            continue;
        }
        ASSERT_FALSE(commands.empty());
        for (const std::string &command : commands) {
            EXPECT_TRUE(CommandPromptKeeps(command)) << command;
            EXPECT_EQ(RunReg(RuntimeArguments(command)), "") << command;
        }
        d = Run("", true);
        EXPECT_EQ(diag::ExitCode(d), 0);
        EXPECT_TRUE(std::none_of(d.findings.begin(), d.findings.end(),
                                 [](const diag::Finding &finding) { return finding.blocks; }))
            << d.findings.front().problem;
        ASSERT_EQ(sim::Starts().size(), 1u);
        EXPECT_EQ(sim::Starts()[0].resolvedProgram, c.program);
    }
    // The percent sign's advice names the value in words instead.
    EXPECT_NE(diag::ReportText(Run()).find("write it with regedit"), std::string::npos);
}

// What Windows keeps beside the program that stops a start with nothing shown: each is named
// where it was found; a Problem only where it decides this start; and the printed command,
// pasted, clears it.
TEST_F(Diagnosis, FindsWhatStopsAStartBesideTheProgram) {
    const std::string options =
        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
    const std::string layers =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    const std::string program = "E:\\PROD\\X\\QUARLO.EXE";
    struct Case {
        const char *name;
        sim::Hive hive;
        std::string key, value, data;
        bool elevated;
        const char *id;
        bool blocks;
        const char *command; // the line printed to clear it, "" for none
        std::optional<DWORD> enableLua = 1;
    } cases[] = {
        {"a debugger for the program, this view", sim::Hive::Machine, options + "QUARLO.EXE",
         "Debugger", "C:\\Tools\\block.exe", false, "LC601", true,
         "reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File "
         "Execution Options\\QUARLO.EXE\" /v Debugger /f /reg:32"},
        // The key is shared by the two views ("Registry Keys Affected by WOW64"): one finding,
        // one command.
        {"a debugger for the program, set through the other view", sim::Hive::MachineOtherView,
         options + "QUARLO.EXE", "Debugger", "vsjitdebugger.exe", false, "LC601", true,
         "reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File "
         "Execution Options\\QUARLO.EXE\" /v Debugger /f /reg:32"},
        {"a debugger for LAUNCH.EXE itself", sim::Hive::Machine, options + "LAUNCH.EXE", "Debugger",
         "C:\\Tools\\block.exe", false, "LC601", true,
         "reg delete \"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File "
         "Execution Options\\LAUNCH.EXE\" /v Debugger /f /reg:32"},
        {"a debugger for the editor, not started now", sim::Hive::Machine, options + "EDITOR.EXE",
         "Debugger", "x.exe", false, "LC601", false, nullptr},
        {"run as administrator for the program", sim::Hive::CurrentUser, layers, program,
         "~ RUNASADMIN", false, "LC602", true,
         "reg delete \"HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\"
         "Layers\" /v \"E:\\PROD\\X\\QUARLO.EXE\" /f"},
        // Judged for the user's double-click, which UAC does not elevate, not for LAUNCHCK's own
        // elevated token.
        {"run as administrator for the program, the machine's", sim::Hive::Machine, layers, program,
         "~ RUNASADMIN", false, "LC602", true,
         "reg delete \"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\"
         "Layers\" /v \"E:\\PROD\\X\\QUARLO.EXE\" /f /reg:32"},
        {"run as administrator, LAUNCHCK elevated", sim::Hive::CurrentUser, layers, program,
         "~ RUNASADMIN", true, "LC602", true, nullptr},
        {"run as administrator with UAC off: nothing is refused", sim::Hive::CurrentUser, layers,
         program, "~ RUNASADMIN", false, "LC602", false, nullptr, 0},
        {"another compatibility mode", sim::Hive::CurrentUser, layers, program, "~ WIN7RTM", false,
         "LC603", false, nullptr},
        {"run as administrator for LAUNCH.EXE", sim::Hive::CurrentUser, layers, Launcher,
         "RUNASADMIN", false, "LC602", false, nullptr},
        {"Software Restriction Policies", sim::Hive::Machine,
         "SOFTWARE\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers", "DefaultLevel", "",
         false, "LC604", false, ""},
        {"AppLocker", sim::Hive::Machine, "SOFTWARE\\Policies\\Microsoft\\Windows\\SrpV2\\Exe", "x",
         "y", false, "LC605", false, ""},
        {"Smart App Control", sim::Hive::Machine, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
         "VerifiedAndReputablePolicyState", "", false, "LC606", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::SetWindowsState(
            {.enableLua = c.enableLua, .administrator = c.elevated, .elevated = c.elevated});
        Register("E:\\PROD\\X");
        sim::AddFile(program, Build(Image{}));
        if (c.data.empty()) { // a number: 0 for the policy's "disallowed", 1 for "on"
            std::uint8_t on = c.value == "DefaultLevel" ? 0 : 1;
            sim::SetValue(c.hive, c.key, c.value, REG_DWORD, {on, 0, 0, 0});
        } else {
            sim::SetStringValue(c.hive, c.key, c.value, c.data);
        }
        diag::Diagnosis d = Run();
        EXPECT_TRUE(Finds(d, c.id, c.blocks)) << diag::ReportText(d);
        EXPECT_EQ(diag::ExitCode(d), c.blocks ? 1 : 0);
        if (!c.command) {
            continue;
        }
        std::vector<std::string> commands;
        for (const diag::Finding &finding : d.findings) {
            commands.insert(commands.end(), finding.commands.begin(), finding.commands.end());
            // A command on HKLM needs an elevated prompt, and its To do says so.
            for (const std::string &command : finding.commands) {
                EXPECT_EQ(command.find("\"HKLM\\") != std::string::npos,
                          finding.todo.find("run as administrator") != std::string::npos)
                    << command << "\n"
                    << finding.todo;
            }
        }
        EXPECT_EQ(commands,
                  (*c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{}));
        for (const std::string &command : commands) {
            EXPECT_TRUE(CommandPromptKeeps(command)) << command;
            EXPECT_EQ(RunReg(RuntimeArguments(command)), "") << command;
        }
        if (!commands.empty()) {
            EXPECT_FALSE(Finds(Run(), c.id, c.blocks)) << "still there after the command";
        }
    }
    // A command that a command prompt would change (a % in the path it names) is not printed.
    SetUp();
    Register("E:\\100%\\X");
    sim::AddFile("E:\\100%\\X\\QUARLO.EXE", Build(Image{}));
    sim::SetStringValue(sim::Hive::CurrentUser, layers, "E:\\100%\\X\\QUARLO.EXE", "RUNASADMIN");
    diag::Diagnosis percent = Run();
    EXPECT_TRUE(Finds(percent, "LC602")) << diag::ReportText(percent);
    EXPECT_TRUE(std::all_of(percent.findings.begin(), percent.findings.end(),
                            [](const diag::Finding &f) { return f.commands.empty(); }))
        << diag::ReportText(percent);
    // LAUNCH.EXE downloaded from the Internet.
    SetUp();
    Register("E:\\PROD\\X");
    sim::AddFile(program, Build(Image{}));
    std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    sim::AddFile(std::string(Launcher) + ":Zone.Identifier", {zone.begin(), zone.end()});
    diag::Diagnosis d = Run();
    EXPECT_TRUE(Finds(d, "LC607", false)) << diag::ReportText(d);
    EXPECT_EQ(diag::ExitCode(d), 0);
}

// What the machine's state, not its registry, does to a start: a file the user may read but not
// run, a manifest Windows makes no activation context of, a window station nobody sees.
TEST_F(Diagnosis, FileSecuritySideBySideAndTheDesktop) {
    const std::string program = "E:\\PROD\\X\\QUARLO.EXE";
    struct Case {
        const char *name;
        sim::WindowsState state;
        std::string manifest;
        const char *id;
        bool blocks;
        std::uint16_t machine = diag::MachineI386;
    } cases[] = {
        {"read but not run", {.notExecutable = program}, "", "LC306", true},
        {"a 64-bit program's manifest is not tried by the 32-bit LAUNCHCK",
         {.sideBySideFails = program},
         Manifest("asInvoker"),
         "",
         false,
         diag::MachineAmd64},
        {"no activation context",
         {.sideBySideFails = program},
         Manifest("asInvoker"),
         "LC401",
         true},
        {"no manifest, no activation context to make", {.sideBySideFails = program}, "", "", false},
        {"a window station nobody sees", {.desktopVisible = false}, "", "LC801", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::SetWindowsState(c.state);
        Register("E:\\PROD\\X");
        sim::AddFile(program, Build(Image{.machine = c.machine, .manifest = c.manifest}));
        diag::Diagnosis d = Run();
        if (*c.id) {
            EXPECT_TRUE(Finds(d, c.id, c.blocks)) << diag::ReportText(d);
        }
        EXPECT_EQ(d.program.empty(), c.blocks);
        EXPECT_EQ(diag::ExitCode(d), c.blocks ? 1 : 0);
    }
}

TEST_F(Diagnosis, VirtualStoreCopyIsReadFirstUnlessElevated) {
    Register("E:\\PROD\\X");
    sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
    Register("E:\\OLD", sim::Hive::CurrentUser);
    const std::string fix = "reg delete \"HKCU\\" + StoreKey + "\" /v AppPath /f /reg:64";

    // Not elevated, as a double-click: the store's stale folder, and the box.
    diag::Diagnosis d = Run();
    EXPECT_TRUE(d.machine.virtualized);
    EXPECT_EQ(d.outcome, diag::Outcome::Box);
    EXPECT_TRUE(Finds(d, "LC203"));
    EXPECT_TRUE(Says(d, fix));
    // The machine's own value is read past the store, and named beside it.
    ASSERT_TRUE(d.own);
    EXPECT_TRUE(d.own->read.Found());
    EXPECT_TRUE(Says(d, "instead of the machine's value (E:\\PROD\\X)"));

    // Elevated: the machine's value and the program, but a double-click would not get there.
    sim::SetWindowsState({.administrator = true, .elevated = true});
    d = Run();
    EXPECT_FALSE(d.machine.virtualized);
    EXPECT_EQ(d.outcome, diag::Outcome::Main);
    EXPECT_EQ(d.program, "E:\\PROD\\X\\QUARLO.EXE");
    EXPECT_TRUE(Says(d, fix));
    EXPECT_TRUE(Finds(d, "LC803", false));
    EXPECT_EQ(diag::ExitCode(d), 1);

    // The copy is all there is: deleting it alone would leave the product unregistered.
    SetUp();
    Register("E:\\PROD\\X", sim::Hive::CurrentUser);
    sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
    d = Run();
    EXPECT_EQ(d.program, "E:\\PROD\\X\\QUARLO.EXE");
    EXPECT_TRUE(Says(d, "the machine holds none of its own", false)) << diag::ReportText(d);
    EXPECT_TRUE(Says(d, "Reinstall the product as an administrator", false));
    EXPECT_FALSE(Says(d, "so that LAUNCH.EXE reads the machine's value", false));
}

TEST_F(Diagnosis, InstallerDetectionAndRequestedLevel) {
    struct Case {
        const char *name;
        const char *file;
        std::string manifest;
        std::string description;
        std::optional<DWORD> detection, lua;
        bool administrator, elevated;
        bool refusedHere, refusedDoubleClick;
        Image image = {};          // how the program is built, beyond its manifest and description
        std::string external = {}; // NAME.EXE.manifest beside it, none when empty
        bool suspect = false;      // only suspected (a Note): a keyword in the version resource
        std::string layers = {};   // the user's compatibility layers for the program
    } cases[] = {
        {"setup, no manifest, detection on", "SETUP.EXE", "", "", 1, 1, false, false, true, true},
        {"setup, no manifest, detection off", "SETUP.EXE", "", "", 0, 1, false, false, false,
         false},
        {"setup with asInvoker, detection on", "SETUP.EXE", Manifest("asInvoker"), "", 1, 1, false,
         false, false, false},
        {"a manifest without a level is no exemption", "SETUP.EXE", "<assembly/>", "", 1, 1, false,
         false, true, true},
        // The file's name is the rule; a keyword in the version resource ("...updated 1998") is
        // only a suspect.
        {"version resource names setup",
         "QUARLO.EXE",
         "",
         "Quarlo Setup",
         1,
         1,
         false,
         false,
         false,
         false,
         {},
         "",
         true},
        // RUNASINVOKER overrules installer detection and the manifest ("Using the RunAsInvoker
        // Fix").
        {"setup with RUNASINVOKER, detection on",
         "SETUP.EXE",
         "",
         "",
         1,
         1,
         false,
         false,
         false,
         false,
         {},
         "",
         false,
         "~ RUNASINVOKER"},
        {"requireAdministrator with RUNASINVOKER",
         "QUARLO.EXE",
         Manifest("requireAdministrator"),
         "",
         0,
         1,
         false,
         false,
         false,
         false,
         {},
         "",
         false,
         "RUNASINVOKER"},
        {"requireAdministrator, detection off", "QUARLO.EXE", Manifest("requireAdministrator"), "",
         0, 1, false, false, true, true},
        {"highestAvailable, standard user", "QUARLO.EXE", Manifest("highestAvailable"), "", 0, 1,
         false, false, false, false},
        {"highestAvailable, administrator", "QUARLO.EXE", Manifest("highestAvailable"), "", 0, 1,
         true, false, true, true},
        {"elevated run: refused only for a double-click", "SETUP.EXE", "", "", 1, 1, true, true,
         false, true},
        {"UAC off", "SETUP.EXE", Manifest("requireAdministrator"), "", 1, 0, true, false, false,
         false},
        // Windows takes the process's manifest from resource ID 1 only, or from SETUP.EXE.manifest
        // where none is embedded.
        {"asInvoker under another resource ID exempts nothing",
         "SETUP.EXE",
         Manifest("asInvoker"),
         "",
         1,
         1,
         false,
         false,
         true,
         true,
         {.manifestName = 2}},
        {"asInvoker in SETUP.EXE.manifest",
         "SETUP.EXE",
         "",
         "Quarlo Tools",
         1,
         1,
         false,
         false,
         false,
         false,
         {},
         Manifest("asInvoker")},
        {"the embedded manifest wins over the file",
         "SETUP.EXE",
         "<assembly/>",
         "",
         1,
         1,
         false,
         false,
         true,
         true,
         {},
         Manifest("asInvoker")},
        // A .NET setup for any CPU runs as a 64-bit process, which installer detection leaves
        // alone; one that prefers 32 bits does not.
        {".NET for any CPU",
         "SETUP.EXE",
         "",
         "",
         1,
         1,
         false,
         false,
         false,
         false,
         {.clrFlags = diag::ClrIlOnly}},
        {".NET preferring 32 bits",
         "SETUP.EXE",
         "",
         "",
         1,
         1,
         false,
         false,
         true,
         true,
         {.clrFlags = diag::ClrIlOnly | diag::Clr32BitPreferred}},
        {".NET requiring 32 bits",
         "SETUP.EXE",
         "",
         "",
         1,
         1,
         false,
         false,
         true,
         true,
         {.clrFlags = diag::ClrIlOnly | diag::Clr32BitRequired}},
    };
    for (const Case &c : cases) {
        SetUp();
        sim::SetWindowsState({.enableLua = c.lua,
                              .enableInstallerDetection = c.detection,
                              .administrator = c.administrator,
                              .elevated = c.elevated});
        std::string setup = "C:\\LAUNCHER\\SETUP1\\SETUP.EXE";
        bool isSetup = std::string(c.file) == "SETUP.EXE";
        if (!isSetup) {
            Register("E:\\PROD\\X");
        }
        std::string path = isSetup ? setup : std::string("E:\\PROD\\X\\") + c.file;
        Image image = c.image;
        image.manifest = c.manifest;
        image.description = c.description;
        sim::AddFile(path, Build(image));
        if (!c.external.empty()) {
            sim::AddFile(path + ".manifest", {c.external.begin(), c.external.end()});
        }
        if (!c.layers.empty()) {
            sim::SetStringValue(
                sim::Hive::CurrentUser,
                "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers", path,
                c.layers);
        }
        diag::Diagnosis d = Run();
        EXPECT_EQ(Finds(d, "LC502", false), c.suspect) << c.name;
        EXPECT_EQ(d.search.found, path) << c.name;
        EXPECT_EQ(d.elevation.refusedHere, c.refusedHere) << c.name;
        EXPECT_EQ(d.elevation.refusedDoubleClick, c.refusedDoubleClick) << c.name;
        EXPECT_EQ(d.program, c.refusedHere ? "" : path) << c.name;
        EXPECT_EQ(Finds(d, "LC501"), c.refusedHere || c.refusedDoubleClick) << c.name;
        // A manifest that asks for elevation is no missing requestedExecutionLevel.
        if (c.refusedHere || c.refusedDoubleClick) {
            bool asks = d.file && !d.file->executionLevel.empty();
            EXPECT_EQ(Says(d, "asks for elevation on purpose"), asks) << c.name;
            if (asks) {
                EXPECT_FALSE(Says(d, "manifest in it with a requestedExecutionLevel") ||
                             Says(d, "manifest asks for asInvoker"))
                    << c.name;
            }
        }
    }
}

// Installer detection not set: its default is documented both ways, so a setup that looks like
// an installer may be refused: said as a Note, not as a certainty either way.
TEST_F(Diagnosis, InstallerDetectionNotSetIsUnknown) {
    struct Case {
        const char *name;
        std::string manifest;
        bool elevated;
        bool mayBeRefused;
    } cases[] = {
        {"a setup without a manifest", "", false, true},
        {"a setup with asInvoker", Manifest("asInvoker"), false, false},
        {"LAUNCHCK elevated: a double-click is not", "", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::SetWindowsState({.administrator = c.elevated, .elevated = c.elevated});
        sim::AddFile("C:\\LAUNCHER\\SETUP1\\SETUP.EXE", Build(Image{.manifest = c.manifest}));
        diag::Diagnosis d = Run();
        EXPECT_FALSE(d.elevation.refusedHere);
        EXPECT_FALSE(d.elevation.refusedDoubleClick);
        EXPECT_EQ(Finds(d, "LC502", false), c.mayBeRefused) << diag::ReportText(d);
        EXPECT_NE(diag::ReportText(d).find("installer detection: unknown (EnableInstallerDetection "
                                           "(none); not set"),
                  std::string::npos);
    }
}

// With UAC or registry virtualization off nothing reads the virtual store: a copy there is a
// leftover, told as a Note.
TEST_F(Diagnosis, StoreCopyIsALeftoverWhereNothingIsVirtualized) {
    struct Case {
        const char *name;
        std::optional<DWORD> lua, virtualization;
        bool blocks;
        const char *says;
    } cases[] = {
        {"virtualization on", 1, std::nullopt, true, "LAUNCH.EXE run without elevation reads it"},
        {"EnableVirtualization 0", 1, 0, false, "registry virtualization is off"},
        {"EnableLUA 0", 0, std::nullopt, false, "UAC is off (EnableLUA 0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::SetWindowsState({.enableLua = c.lua, .enableVirtualization = c.virtualization});
        Register("E:\\PROD\\X");
        Register("E:\\OLD", sim::Hive::CurrentUser);
        sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
        diag::Diagnosis d = Run();
        EXPECT_TRUE(Says(d, c.says, c.blocks)) << diag::ReportText(d);
        EXPECT_EQ(diag::ExitCode(d), c.blocks ? 1 : 0);
    }
}

// Programs run elevated do not see drives mapped in the user's session: an elevated LAUNCHCK
// cannot tell whether the folder is there, and "Run as administrator" is no way out for a
// product on a network drive.
TEST_F(Diagnosis, DrivesMappedInTheUsersSession) {
    // Elevated, Z: is no drive at all here.
    sim::SetWindowsState({.administrator = true, .elevated = true});
    Register("Z:\\Quarlo");
    diag::Diagnosis d = Run();
    EXPECT_EQ(d.outcome, diag::Outcome::Box);
    EXPECT_TRUE(Finds(d, "LC202", false)) << diag::ReportText(d);
    EXPECT_FALSE(Says(d, "Reinstall"));
    EXPECT_TRUE(Says(d, "not elevated", false));

    // Not elevated, on a network drive, a program that asks for administrator rights.
    SetUp();
    sim::SetWindowsState({.networkDrives = "Z"});
    Register("Z:\\Quarlo");
    sim::AddFile("Z:\\Quarlo\\QUARLO.EXE",
                 Build(Image{.manifest = Manifest("requireAdministrator")}));
    d = Run();
    EXPECT_TRUE(d.elevation.refusedHere);
    EXPECT_TRUE(Says(d, "a network drive mapped in this session")) << diag::ReportText(d);
    EXPECT_FALSE(Says(d, "For now, start LAUNCH.EXE with"));

    // With EnableLinkedConnections 1 an elevated program sees the drive: "Run as administrator"
    // is a way out again.
    SetUp();
    sim::SetWindowsState({.enableLinkedConnections = 1, .networkDrives = "Z"});
    Register("Z:\\Quarlo");
    sim::AddFile("Z:\\Quarlo\\QUARLO.EXE",
                 Build(Image{.manifest = Manifest("requireAdministrator")}));
    d = Run();
    EXPECT_TRUE(Finds(d, "LC501")) << diag::ReportText(d);
    EXPECT_FALSE(Says(d, "a network drive mapped in this session")) << diag::ReportText(d);
}

TEST_F(Diagnosis, TellsAProgramThisWindowsCannotRun) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        bool windows64;
        std::uint16_t native;
        const char *cannot;       // part of the reason, "" when it runs
        const char *version = ""; // the Windows version, as RtlGetVersion tells it
    } cases[] = {
        {"x64 program on 32-bit Windows", Build(Image{.machine = diag::MachineAmd64}), false,
         diag::MachineI386, "amd64 (64-bit x64), which this 32-bit Windows"},
        {"ARM64 program on x64 Windows", Build(Image{.machine = diag::MachineArm64}), true,
         diag::MachineAmd64, "arm64 (64-bit ARM)"},
        {"x86 program on ARM64 Windows", Build(Image{}), true, diag::MachineArm64, ""},
        {"x64 program on x64 Windows", Build(Image{.machine = diag::MachineAmd64}), true,
         diag::MachineAmd64, ""},
        {"x64 program on ARM64 Windows 10", Build(Image{.machine = diag::MachineAmd64}), true,
         diag::MachineArm64, "amd64 (64-bit x64)", "10.0.19045"},
        {"x64 program on ARM64 Windows 11", Build(Image{.machine = diag::MachineAmd64}), true,
         diag::MachineArm64, "", "10.0.22631"},
        {"32-bit Arm program on ARM64 Windows 11 23H2", Build(Image{.machine = diag::MachineArmNt}),
         true, diag::MachineArm64, "", "10.0.22631"},
        {"32-bit Arm program on ARM64 Windows 11 24H2", Build(Image{.machine = diag::MachineArmNt}),
         true, diag::MachineArm64, "armnt (32-bit ARM)", "10.0.26100"},
        {"console program", Build(Image{.subsystem = 3}), true, diag::MachineAmd64, ""},
        {"a DLL", Build(Image{.characteristics = 0x2102}), true, diag::MachineAmd64, "a DLL"},
        {"a text file", {'@', 'e', 'c', 'h', 'o'}, true, diag::MachineAmd64, "not a program"},
        {"an MS-DOS program", std::vector<std::uint8_t>(64, 0), true, diag::MachineAmd64, "MS-DOS"},
    };
    for (Case &c : cases) {
        if (c.bytes.size() == 64) { // the MS-DOS program: "MZ" and no PE image behind it
            c.bytes[0] = 'M';
            c.bytes[1] = 'Z';
        }
    }
    for (const Case &c : cases) {
        SetUp();
        sim::SetWindowsState(
            {.windows64 = c.windows64, .nativeMachine = c.native, .version = c.version});
        Register("E:\\PROD\\X");
        sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", c.bytes);
        diag::Diagnosis d = Run();
        EXPECT_EQ(d.search.found, "E:\\PROD\\X\\QUARLO.EXE") << c.name;
        std::string why = diag::WhyItCannotRun(d);
        EXPECT_NE(why.find(c.cannot), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(why.empty(), !*c.cannot) << c.name;
        EXPECT_EQ(d.runnable == diag::Runnable::Yes, !*c.cannot) << c.name;
        EXPECT_EQ(d.program.empty(), *c.cannot != 0) << c.name;
        EXPECT_EQ(diag::ExitCode(d), *c.cannot ? 1 : 0) << c.name;
    }
}

// The checks judge the facts gathered, and the report tells them: once GatherFacts has read the
// machine, RunChecks, ReportText and PredictionBlock read nothing more of it, whatever the
// diagnosis finds.
TEST_F(Diagnosis, ChecksAndTheReportReadNothingOfTheMachine) {
    struct Case {
        const char *name;
        void (*machine)(); // the simulated machine's state
        const char *first; // the first finding's code, "" for none
    } cases[] = {
        {"healthy",
         [] {
             Register("E:\\PROD\\X");
             sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
         },
         ""},
        {"not registered", [] {}, "LC102"},
        {"the folder missing, the program beside LAUNCH.EXE",
         [] {
             Register("E:\\GONE");
             sim::AddFile("C:\\LAUNCHER\\QUARLO.EXE", Build(Image{}));
         },
         "LC203"},
        {"a folder named outside the code page",
         [] {
             const std::string stored = "E:\\\xCE\xA9MEGA";
             sim::SetWindowsState({.foreignNames = {{"E:\\O?EGA", stored, "E:\\OMEGA~1"}}});
             Register("E:\\O?EGA");
             sim::AddFile(stored + "\\QUARLO.EXE", Build(Image{}));
         },
         "LC207"},
        {"a DLL missing",
         [] {
             Register("E:\\PROD\\X");
             sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{.imports = {"QUARLOCORE.DLL"}}));
         },
         "LC402"},
        {"a debugger set",
         [] {
             Register("E:\\PROD\\X");
             sim::AddFile("E:\\PROD\\X\\QUARLO.EXE", Build(Image{}));
             sim::SetStringValue(sim::Hive::Machine,
                                 "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File "
                                 "Execution Options\\QUARLO.EXE",
                                 "Debugger", "C:\\Tools\\block.exe");
         },
         "LC601"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.machine();
        diag::Request request;
        request.launcher = Launcher;
        std::size_t before = diag::MachineReads();
        diag::Diagnosis d = diag::GatherFacts(request);
        std::size_t gathered = diag::MachineReads();
        EXPECT_GT(gathered, before);
        diag::RunChecks(d);
        std::string report = diag::ReportText(d) + diag::PredictionBlock(d);
        EXPECT_EQ(diag::MachineReads(), gathered);
        EXPECT_EQ(d.findings.empty() ? "" : diag::Id(d.findings.front().code), std::string(c.first))
            << report;
    }
}

// A string value as the registry gives it, bytes and NUL.
diag::ValueRead Found(DWORD type, const std::vector<std::uint8_t> &bytes) {
    diag::ValueRead read;
    read.openStatus = read.queryStatus = ERROR_SUCCESS;
    read.type = type;
    read.bytes = bytes;
    return read;
}

// Each family of checks on facts made by hand, with no simulated machine behind them: it raises
// its code, in words taken from the facts, and reads nothing of the machine.
TEST_F(Diagnosis, EachFamilyJudgesFactsAlone) {
    struct Case {
        const char *name;
        void (*check)(diag::Diagnosis &);
        void (*facts)(diag::Diagnosis &);
        const char *id;
        bool blocks;
        const char *says; // part of the finding's words
    } cases[] = {
        {"not registered", diag::RegistrationFindings,
         [](diag::Diagnosis &d) { d.outcome = diag::Outcome::Setup; }, "LC102", true,
         "the key HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000 does not exist"},
        {"only in the other view, a folder LAUNCH.EXE cannot read", diag::RegistrationFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Setup;
             d.machine.windows64 = true;
             std::string folder = "E:\\\xCE\xA9";
             d.other = diag::ValuePlace{"HKLM\\...", Found(REG_SZ, {folder.begin(), folder.end()})};
             d.otherFolderRead = false;
         },
         "LC101", true, "cannot read back from AppPath"},
        {"a folder named outside the code page", diag::FolderFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Box;
             d.installFolder = "E:\\O?EGA";
             d.storedFolder = "E:\\\xCE\xA9MEGA";
             d.folderState = {false, false, ERROR_FILE_NOT_FOUND};
             d.enterError = ERROR_FILE_NOT_FOUND;
             d.unreadableName = diag::StoredName{{true, true, 0}, "E:\\OMEGA~1", true};
         },
         "LC207", true, "/d \"E:\\OMEGA~1\" /f"},
        {"the folder missing, the program beside LAUNCH.EXE", diag::FolderFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Box;
             d.installFolder = "E:\\GONE";
             d.folderState = {false, false, ERROR_FILE_NOT_FOUND};
             d.enterError = ERROR_FILE_NOT_FOUND;
             d.folderWithProgram = "C:\\LAUNCHER";
         },
         "LC203", true, "/d \"C:\\LAUNCHER\" /f"},
        {"a drive this elevated run lacks", diag::FolderFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Box;
             d.installFolder = "Z:\\Quarlo";
             d.folderState = {false, false, 3};
             d.machine.elevated = true;
             d.folderDrive = diag::DriveNoRoot;
         },
         "LC202", false, "Z:, which names no drive for this elevated run"},
        {"the program not in the install folder", diag::StartFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Main;
             d.installFolder = "E:\\PROD\\X";
             d.search.name = "QUARLO.EXE";
             d.installed = {"E:\\PROD\\X\\QUARLO.EXE", false, true};
         },
         "LC304", true, "so that E:\\PROD\\X\\QUARLO.EXE exists"},
        {"the program's path too long", diag::StartFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Main;
             d.search.name = "QUARLO.EXE";
             d.installed = {"E:\\LONG\\QUARLO.EXE", true, false};
         },
         "LC302", true, "its path E:\\LONG\\QUARLO.EXE is longer"},
        {"a DLL, not a program", diag::StartFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Main;
             d.search.name = "QUARLO.EXE";
             d.search.found = "E:\\PROD\\X\\QUARLO.EXE";
             d.file = diag::ProgramFile{};
             d.runnable = diag::Runnable::Dll;
         },
         "LC305", true, "it is a DLL, not a program"},
        {"a DLL found nowhere", diag::DllFindings,
         [](diag::Diagnosis &d) {
             d.dlls = {diag::DllLookup{"QUARLOCORE.DLL", "E:\\PROD\\X\\QUARLO.EXE"}};
         },
         "LC402", true, "E:\\PROD\\X\\QUARLO.EXE needs QUARLOCORE.DLL"},
        {"administrator rights, on a network drive", diag::ElevationFindings,
         [](diag::Diagnosis &d) {
             d.outcome = diag::Outcome::Main;
             d.installFolder = "Z:\\Quarlo";
             d.search.name = "QUARLO.EXE";
             d.search.found = "Z:\\Quarlo\\QUARLO.EXE";
             d.file = diag::ProgramFile{};
             d.file->executionLevel = "requireAdministrator";
             d.elevation.asked = diag::ElevationAsked::RequireAdministrator;
             d.elevation.refusedDoubleClick = true;
             d.folderDrive = diag::DriveRemote;
         },
         "LC501", true, "a network drive mapped in this session"},
        {"a debugger for the program", diag::DebuggerFindings,
         [](diag::Diagnosis &d) {
             d.search.found = "E:\\PROD\\X\\QUARLO.EXE";
             d.debuggers = {{"QUARLO.EXE", "C:\\Tools\\block.exe"}};
         },
         "LC601", true, "Windows starts C:\\Tools\\block.exe in its place"},
        {"Software Restriction Policies", diag::PolicyFindings,
         [](diag::Diagnosis &d) {
             d.policy.saferDefaultLevel = Found(REG_DWORD, {0, 0, 0, 0});
         },
         "LC604", false, "DefaultLevel 0"},
        {"LAUNCH.EXE downloaded", diag::ZoneFindings,
         [](diag::Diagnosis &d) { d.zoneIdentifier = "[ZoneTransfer]\r\nZoneId=3\r\n"; }, "LC607",
         false, "from the Internet"},
        {"under Wine", diag::OtherFindings, [](diag::Diagnosis &d) { d.machine.wine = "8.0"; },
         "LC802", false, "Wine 8.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        diag::Diagnosis d;
        d.launcher = Launcher;
        d.launcherFolder = d.startIn = "C:\\LAUNCHER";
        d.machine.desktop.visible = true;
        c.facts(d);
        std::size_t before = diag::MachineReads();
        c.check(d);
        EXPECT_EQ(diag::MachineReads(), before);
        ASSERT_FALSE(d.findings.empty());
        EXPECT_EQ(diag::Id(d.findings.front().code), std::string(c.id));
        EXPECT_EQ(d.findings.front().blocks, c.blocks);
        EXPECT_TRUE(Says(d, c.says, c.blocks)) << d.findings.front().problem << "\n"
                                               << d.findings.front().todo;
    }
}

TEST_F(Diagnosis, RefusesBadInputWithOneLine) {
    sim::AddFile("C:\\TEXT\\LAUNCH.EXE", {'h', 'i'});
    struct Case {
        const char *launcher, *startIn, *error;
    } cases[] = {
        {"C:\\NONE\\LAUNCH.EXE", "", "no launcher: C:\\NONE\\LAUNCH.EXE does not exist"},
        {"C:\\TEXT\\LAUNCH.EXE", "", "not a launcher: C:\\TEXT\\LAUNCH.EXE is not a Windows"},
        {Launcher, "E:\\NOWHERE", "no start folder: E:\\NOWHERE does not exist"},
    };
    for (const Case &c : cases) {
        diag::Request request;
        request.launcher = c.launcher;
        request.startIn = c.startIn;
        diag::Diagnosis d = diag::Diagnose(request);
        EXPECT_EQ(d.inputError.rfind(c.error, 0), 0u) << d.inputError;
        EXPECT_EQ(diag::ExitCode(d), 2);
    }
    EXPECT_TRUE(sim::Starts().empty());
}

TEST_F(Diagnosis, ReadsItsOwnArguments) {
    LeadByteTable plain = {};
    struct Case {
        const char *line;
        const char *launcher, *startIn, *tail;
        std::optional<std::string> commandLine;
        bool startForReal;
        const char *error;
    } cases[] = {
        {"", "", "", "", std::nullopt, false, ""},
        {"--launcher \"C:\\My Files\\LAUNCH.EXE\" --try -- EDITOR  x", "C:\\My Files\\LAUNCH.EXE",
         "", "EDITOR  x", std::nullopt, true, ""},
        {"--start-in D:\\ --command-line \"D:\\L.EXE\"  EDITOR ", "", "D:\\", "",
         std::string("\"D:\\L.EXE\"  EDITOR "), false, ""},
        {"--command-line", "", "", "", std::string(""), false, ""},
        {"--launcher", "", "", "", std::nullopt, false, "--launcher needs a value"},
        {"--bogus", "", "", "", std::nullopt, false, "unknown argument '--bogus' (see --help)"},
        {"--report \"a\\\"b\"", "", "", "", std::nullopt, false, ""},
    };
    for (const Case &c : cases) {
        diag::Arguments a = diag::ReadArguments(c.line, plain);
        EXPECT_EQ(a.error, c.error) << c.line;
        EXPECT_EQ(a.launcher, c.launcher) << c.line;
        EXPECT_EQ(a.startIn, c.startIn) << c.line;
        EXPECT_EQ(a.tail, c.tail) << c.line;
        EXPECT_EQ(a.commandLine, c.commandLine) << c.line;
        EXPECT_EQ(a.startForReal, c.startForReal) << c.line;
    }
    EXPECT_EQ(diag::ReadArguments("--report \"a\\\"b\"", plain).report, "a\"b");
    EXPECT_TRUE(diag::ReadArguments("--version", plain).version);
    // Under code page 932 a trail byte 0x5C is no backslash: the quote still closes the word.
    LeadByteTable japanese = {};
    japanese.isLead[0x95] = 1;
    EXPECT_EQ(diag::ReadArguments("--start-in \"C:\\\x95\\\" --try", japanese).startIn,
              "C:\\\x95\\");
}

TEST_F(Diagnosis, ReadsTheRequestedExecutionLevel) {
    struct Case {
        std::string manifest, level;
    } cases[] = {
        {Manifest("asInvoker"), "asInvoker"},
        {"<ms_asmv3:requestedExecutionLevel\n  uiAccess='false' level = 'requireAdministrator'/>",
         "requireAdministrator"},
        {"<requestedExecutionLevel uiAccess=\"false\"/>", ""},
        {"<assembly><dependency/></assembly>", ""},
        // Read as XML: a commented-out element, or a name inside another text, does not count.
        {"<!-- a > b <requestedExecutionLevel level=\"requireAdministrator\"/> -->" +
             Manifest("asInvoker"),
         "asInvoker"},
        {"<assembly><!-- requestedExecutionLevel level='highestAvailable' --></assembly>", ""},
        {"<description>no requestedExecutionLevel level=\"x\" here</description>", ""},
        {"<a:requestedExecutionLevel a:level=\"highestAvailable\" "
         "uiAccess=\"false\"></a:requestedExecutionLevel>",
         "highestAvailable"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(diag::ExecutionLevel({c.manifest.begin(), c.manifest.end()}), c.level)
            << c.manifest;
    }
    std::vector<std::uint8_t> wide = {0xFF, 0xFE};
    for (char ch : Manifest("highestAvailable")) {
        wide.insert(wide.end(), {static_cast<std::uint8_t>(ch), 0});
    }
    EXPECT_EQ(diag::ExecutionLevel(wide), "highestAvailable");
}

} // namespace

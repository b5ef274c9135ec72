// The scenarios of LAUNCH.EXE, one table for every machine, and how one is run and judged.
//
// Each scenario registers the product (or not) with exact bytes, starts the launcher with an
// exact command line, closes any box it shows, and checks the exit code, which stand-in started
// (or none), the directory, drive entries (=A: to =Z:), command line and show state it
// inherited, the exact box text and caption, its one OK button and its stop icon, and that the
// registry is as it was.
//
// The table names what the kit sets up at run time by placeholders, filled in before a scenario
// runs: %R the kit's root folder, %C its drive letter, %E and %D two drive letters mapped to
// folders of the root (%e and %d in small letters), %Q a letter that names no drive, %U a UNC
// folder, %W a start folder longer than 261 bytes of two-byte characters, %T a folder name of one
// two-byte character whose second byte is a backslash. A scenario that names a part the machine
// could not give is skipped with the reason.
#include "kit.h"

#include "launch.h"
#include "machine_facts.h"
#include "registry.h"
#include "console.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <optional>
#include <string_view>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

namespace {

#define LAUNCHER_FOLDER "%R\\bin"
#define LAUNCHER LAUNCHER_FOLDER "\\LAUNCH.EXE"
// LAUNCHCK.EXE beside it, as it is shipped, to say beforehand what LAUNCH.EXE will do.
#define DIAGNOSIS LAUNCHER_FOLDER "\\LAUNCHCK.EXE"
#define START_FOLDER "%R\\start"
#define SETUP START_FOLDER "\\SETUP1\\SETUP.EXE"

// A folder of 240 characters, entered and started from. Below it: one of 248, the longest from
// which "QUARLO.EXE" starts, its path then being 259 characters, MAX_PATH less the NUL; one of
// 249, entered, whose program's path is too long to start; one of 258, the longest that
// SetCurrentDirectory takes without a trailing backslash; and one of 259, which it refuses.
#define L40 "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
#define LONG_NAME L40 L40 L40 L40 L40 "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
#define LONG_FOLDER "%E:\\" LONG_NAME
#define FOLDER_248 LONG_FOLDER "\\GGGGGGG"
#define FOLDER_249 LONG_FOLDER "\\HHHHHHHH"
#define FOLDER_258 LONG_FOLDER "\\MMMMMMMMMMMMMMMMM"
#define FOLDER_259 LONG_FOLDER "\\NNNNNNNNNNNNNNNNNN"

// Where the outcome differs by whether 0x81 begins a two-byte character of the ANSI code page
// (932, 936, 949 and 950 all make it one).
enum CodePages { AnyCodePage, OnlyDoubleByte, NotDoubleByte };

// Where the value is: in the launcher's own registry view (which the kit shares, being built
// for the same architecture), only in the other view, in both with another folder in the other,
// or written through the 64-bit view's explicit path SOFTWARE\Wow6432Node\...
enum Registry { NotRegistered, KeyOnly, Value, OtherViewOnly, BothViews, Wow6432Node };

struct Scenario {
    const char *group;
    const char *name;
    Registry registry;
    DWORD type;
    const char *bytes;
    DWORD size;
    const char *commandLine;
    const char *startIn;
    DWORD exitCode;
    const char *program; // the stand-in that starts, or nullptr for none
    const char *directory;
    const char *entries;
    const char *boxFolder;      // the folder named in the box, or nullptr for no box
    CodePages codePages;        // where the outcome differs by the ANSI code page
    const char *besideLauncher; // a stand-in put beside LAUNCH.EXE for this run, or nullptr
    const char *variable;       // an environment variable set for this run, or nullptr
    const char *wineDiffers;    // why Wine cannot show this row's Windows outcome, or nullptr
};

// A string value with its terminator, and one stored without.
#define SZ(text) Value, REG_SZ, text, sizeof(text)
#define TYPED(type, text) Value, type, text, sizeof(text)
#define BARE(type, text) Value, type, text, sizeof(text) - 1

#define STORED(where, text) where, REG_SZ, text, sizeof(text)

#define PLAIN "LAUNCH.EXE"
// The install folder in the kit's own folder, on the drive of the root (%C), and the same on the
// first drive letter the kit maps.
#define MAIN_X "%R\\PROD\\X\\QUARLO.EXE", "%R\\PROD\\X", "=%C:=%R\\PROD\\X;", nullptr
#define MAIN_E "%E:\\PROD\\X\\QUARLO.EXE", "%E:\\PROD\\X", "=%E:=%E:\\PROD\\X;", nullptr
#define EDITOR_X "%R\\PROD\\X\\EDITOR.EXE", "%R\\PROD\\X", "=%C:=%R\\PROD\\X;", nullptr
#define SETUP_RUN SETUP, START_FOLDER, "", nullptr
#define NOTHING nullptr, nullptr, nullptr

// 260 characters, filled in at run time.
#define FILLER "%F"

// The install folder's parent and a character whose second byte is a backslash.
#define DBCS_FOLDER "%R\\PROD\\%T"

const Scenario Scenarios[] = {
    // Every outcome of the launch decision.
    {"decision", "main program", SZ("%R\\PROD\\X"), PLAIN, START_FOLDER, 0, MAIN_X},
    {"decision", "editor", SZ("%R\\PROD\\X"), PLAIN " EDITOR", START_FOLDER, 0, EDITOR_X},
    {"decision", "editor in small letters", SZ("%R\\PROD\\X"), PLAIN " editor", START_FOLDER, 0,
     EDITOR_X},
    {"decision", "editor in mixed letters", SZ("%R\\PROD\\X"), PLAIN " eDiToR", START_FOLDER, 0,
     EDITOR_X},
    {"decision", "not registered", NotRegistered, 0, nullptr, 0, PLAIN, START_FOLDER, 0, SETUP_RUN},
    {"decision", "not registered, editor asked", NotRegistered, 0, nullptr, 0, PLAIN " EDITOR",
     START_FOLDER, 0, SETUP_RUN},
    {"decision", "folder missing", SZ("%R\\PROD\\MISSING"), PLAIN, START_FOLDER, 1, NOTHING,
     "%R\\PROD\\MISSING"},
    {"decision", "folder without the program", SZ("%R\\PROD\\EMPTY"), PLAIN, START_FOLDER, 0,
     NOTHING, nullptr},

    // How Windows searches for the programs. "SETUP1\SETUP.EXE" is no explicit path: the folder
    // of LAUNCH.EXE comes before the current directory, as for a bare name. With
    // NoDefaultCurrentDirectoryInExePath set the current directory is not searched for a bare
    // name: the main program in the install folder is not found, silently, with exit code 0.
    {"decision", "setup beside the launcher first", NotRegistered, 0, nullptr, 0, PLAIN,
     START_FOLDER, 0, LAUNCHER_FOLDER "\\SETUP1\\SETUP.EXE", START_FOLDER, "", nullptr, AnyCodePage,
     "SETUP1\\SETUP.EXE"},
    {"decision", "no current directory in the search", SZ("%R\\PROD\\X"), PLAIN, START_FOLDER, 0,
     NOTHING, nullptr, AnyCodePage, nullptr, "NoDefaultCurrentDirectoryInExePath=1"},

    // The editor switch's near misses, and odd command lines.
    {"tail", "trailing blank", SZ("%R\\PROD\\X"), PLAIN " EDITOR ", START_FOLDER, 0, MAIN_X},
    {"tail", "further word", SZ("%R\\PROD\\X"), PLAIN " EDITOR FILE", START_FOLDER, 0, MAIN_X},
    {"tail", "slash", SZ("%R\\PROD\\X"), PLAIN " /EDITOR", START_FOLDER, 0, MAIN_X},
    {"tail", "hyphen", SZ("%R\\PROD\\X"), PLAIN " -EDITOR", START_FOLDER, 0, MAIN_X},
    {"tail", "quoted switch", SZ("%R\\PROD\\X"), PLAIN " \"EDITOR\"", START_FOLDER, 0, MAIN_X},
    {"tail", "inner and trailing blanks", SZ("%R\\PROD\\X"), PLAIN "   EDITOR  ", START_FOLDER, 0,
     MAIN_X},
    {"tail", "tab", SZ("%R\\PROD\\X"), PLAIN "\tEDITOR", START_FOLDER, 0, EDITOR_X},
    {"tail", "quoted path with blanks", SZ("%R\\PROD\\X"), "\"%R\\my bin\\LAUNCH.EXE\" EDITOR",
     START_FOLDER, 0, EDITOR_X},
    {"tail", "no blank after the quote", SZ("%R\\PROD\\X"), "\"%R\\my bin\\LAUNCH.EXE\"EDITOR",
     START_FOLDER, 0, EDITOR_X},
    {"tail", "no closing quote", SZ("%R\\PROD\\X"), "\"LAUNCH.EXE EDITOR", START_FOLDER, 0, MAIN_X},
    {"tail", "leading blank", SZ("%R\\PROD\\X"), " EDITOR", START_FOLDER, 0, EDITOR_X},
    {"tail", "empty quoted name", SZ("%R\\PROD\\X"), "\"\"EDITOR", START_FOLDER, 0, EDITOR_X},
    {"tail", "empty command line", SZ("%R\\PROD\\X"), "", START_FOLDER, 0, MAIN_X},
    // Bytes above 0x7F, in every code page. The launcher sees its command line as Windows NT
    // hands it over: converted to Unicode by CreateProcessA and back by GetCommandLineA, in the
    // ANSI code page.
    {"tail", "quoted name with a trail byte 0x5C", SZ("%R\\PROD\\X"),
     "\"%R\\\x95\x5C\\LAUNCH.EXE\" EDITOR", START_FOLDER, 0, EDITOR_X},
    {"tail", "unquoted name with a trail byte 0x5C", SZ("%R\\PROD\\X"), "L\x95\x5C.EXE EDITOR",
     START_FOLDER, 0, EDITOR_X},
    {"tail", "lead byte before the closing quote", SZ("%R\\PROD\\X"), "\"LAUNCH\x81\"EDITOR",
     START_FOLDER, 0, EDITOR_X, NotDoubleByte},
    // Where 0x81 is a lead byte, 0x81 and the quote after it are no valid character: the
    // conversion to Unicode makes the pair one default character, so the quote never reaches
    // the launcher, the name runs to the end and the tail is empty.
    {"tail", "lead byte before the closing quote", SZ("%R\\PROD\\X"), "\"LAUNCH\x81\"EDITOR",
     START_FOLDER, 0, MAIN_X, OnlyDoubleByte},
    {"tail", "lead byte at the end", SZ("%R\\PROD\\X"), "\"LAUNCH EDITOR\x81", START_FOLDER, 0,
     MAIN_X},
    {"tail", "double-byte switch", SZ("%R\\PROD\\X"),
     PLAIN " \x82\x64"
           "DITOR",
     START_FOLDER, 0, MAIN_X},

    // Double-byte code pages: an install folder whose name ends in a trail byte 0x5C, and a
    // start folder (%W) of two-byte characters: under MAX_PATH in characters, but over 261
    // bytes, so that its directory does not fit the launcher's buffer after Windows entered it.
    {"codepage", "install folder with a trail byte 0x5C", SZ(DBCS_FOLDER), PLAIN, START_FOLDER, 0,
     DBCS_FOLDER "\\QUARLO.EXE", DBCS_FOLDER, "=%C:=" DBCS_FOLDER ";", nullptr},
    {"codepage", "start folder longer than 261 bytes", SZ("."), PLAIN, "%W", 1, NOTHING, "."},

    // Registry values: absent, other types, boundary lengths, no terminator.
    {"registry", "key without the value", KeyOnly, 0, nullptr, 0, PLAIN, START_FOLDER, 0,
     SETUP_RUN},
    {"registry", "only in the other view", STORED(OtherViewOnly, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, SETUP_RUN},
    {"registry", "both views: its own is read", STORED(BothViews, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, MAIN_X},
#ifdef _WIN64
    // The x86_64 twin reads the 64-bit view, where Wow6432Node is the 32-bit programs' view.
    {"registry", "written under Wow6432Node", STORED(Wow6432Node, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, SETUP_RUN},
#else
    // The product, a 32-bit program, reads HKLM\SOFTWARE through Wow6432Node on 64-bit Windows:
    // where an installer must write AppPath.
    {"registry", "written under Wow6432Node", STORED(Wow6432Node, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, MAIN_X},
#endif
    {"registry", "260 characters, too large", TYPED(REG_SZ, FILLER), PLAIN, START_FOLDER, 0,
     SETUP_RUN},
    {"registry", "260 bytes without terminator", BARE(REG_BINARY, FILLER), PLAIN, START_FOLDER, 0,
     SETUP_RUN},
    {"registry", "string without terminator", BARE(REG_SZ, "%R\\PROD\\X"), PLAIN, START_FOLDER, 0,
     MAIN_X},
    {"registry", "binary without terminator", BARE(REG_BINARY, "%R\\PROD\\X"), PLAIN, START_FOLDER,
     0, MAIN_X},
    {"registry", "multi-string", TYPED(REG_MULTI_SZ, "%R\\PROD\\X\0E:\\OTHER\0"), PLAIN,
     START_FOLDER, 0, MAIN_X},
    {"registry", "expandable string not expanded", TYPED(REG_EXPAND_SZ, "%R\\%PRODDIR%"), PLAIN,
     START_FOLDER, 1, NOTHING, "%R\\%PRODDIR%"},
    {"registry", "number 1", Value, REG_DWORD, "\x01\0\0\0", 4, PLAIN, START_FOLDER, 1, NOTHING,
     "\x01"},
    {"registry", "empty string", SZ(""), PLAIN, START_FOLDER, 1, NOTHING, ""},
    {"registry", "zero bytes", Value, REG_SZ, "", 0, PLAIN, START_FOLDER, 1, NOTHING, ""},

    // Folders: relative, drive root, small drive letter, trailing backslash, UNC, long.
    {"folders", "trailing backslash", SZ("%R\\PROD\\X\\"), PLAIN, START_FOLDER, 0, MAIN_X},
    {"folders", "forward slashes", SZ("%R/PROD/X"), PLAIN, START_FOLDER, 0, MAIN_X},
    {"folders", "drive root", SZ("%E:\\"), PLAIN, START_FOLDER, 0, "%E:\\QUARLO.EXE", "%E:\\",
     "=%E:=%E:\\;", nullptr},
    {"folders", "small drive letter", SZ("%d:\\x"), PLAIN, START_FOLDER, 0, "%D:\\X\\QUARLO.EXE",
     "%d:\\x", "=%D:=%d:\\x;", nullptr},
    {"folders", "relative", SZ("PROD\\X"), PLAIN, "%E:\\", 0, MAIN_E},
    {"folders", "drive-relative", SZ("%E:PROD\\X"), PLAIN, START_FOLDER, 0, MAIN_E},
    {"folders", "UNC", SZ("%U\\dir"), PLAIN, START_FOLDER, 0, "%U\\dir\\QUARLO.EXE", "%U\\dir", "",
     nullptr},
    {"folders", "long folder", SZ(LONG_FOLDER), PLAIN, START_FOLDER, 0, LONG_FOLDER "\\QUARLO.EXE",
     LONG_FOLDER, "=%E:=" LONG_FOLDER ";", nullptr},
    // A program's path holds at most MAX_PATH-1 characters: the launcher enters a longer folder,
    // and nothing starts, silently.
    {"folders", "248 characters, the longest a program starts from", SZ(FOLDER_248), PLAIN,
     START_FOLDER, 0, FOLDER_248 "\\QUARLO.EXE", FOLDER_248, "=%E:=" FOLDER_248 ";", nullptr},
    {"folders", "249 characters, the program's path too long", SZ(FOLDER_249), PLAIN, START_FOLDER,
     0, NOTHING, nullptr},
    // "SetCurrentDirectory function": at most MAX_PATH-2 characters, MAX_PATH-1 with a trailing
    // backslash. Entered, but no program's path fits there.
    {"folders", "258 characters and a trailing backslash", SZ(FOLDER_258 "\\"), PLAIN, START_FOLDER,
     0, NOTHING, nullptr},
    {"folders", "259 characters, too long to enter", SZ(FOLDER_259), PLAIN, START_FOLDER, 1,
     NOTHING, FOLDER_259, AnyCodePage, nullptr, nullptr,
     "Wine enters a folder of 259 characters, which \"SetCurrentDirectory function\" refuses: "
     "this row checks Windows"},
    {"folders", "drive missing", SZ("%Q:\\PROD"), PLAIN, START_FOLDER, 1, NOTHING, "%Q:\\PROD"},
};

// ---- Placeholders ------------------------------------------------------------------------

// A placeholder's text, or nothing when the machine has none.
std::optional<std::string> Placeholder(char name) {
    switch (name) {
    case 'R':
        return TheWorld.root;
    case 'C':
        return std::string(1, static_cast<char>(TheWorld.root[0] & ~0x20));
    case 'E':
    case 'D':
    case 'e':
    case 'd': {
        if (!TheWorld.drives[0]) {
            return std::nullopt;
        }
        char letter = TheWorld.drives[name == 'E' || name == 'e' ? 0 : 1];
        return std::string(1,
                           name == 'e' || name == 'd' ? static_cast<char>(letter | 0x20) : letter);
    }
    case 'Q':
        return TheWorld.missing ? std::optional(std::string(1, TheWorld.missing)) : std::nullopt;
    case 'U':
        return TheWorld.unc.empty() ? std::nullopt : std::optional(TheWorld.unc);
    case 'W':
        return TheWorld.wideStart.empty() ? std::nullopt : std::optional(TheWorld.wideStart);
    case 'T':
        return TheWorld.trailFolder.empty() ? std::nullopt : std::optional(TheWorld.trailFolder);
    case 'F':
        return std::string(260, 'P');
    default:
        return std::string();
    }
}

bool IsPlaceholder(char name) {
    return name != '\0' && std::strchr("RCEDedQUWTF", name) != nullptr;
}

// The first placeholder of a text that has no value on this machine, or 0 when all have one.
char MissingPlaceholder(const char *text) {
    for (const char *p = text; p && (p = std::strchr(p, '%')) != nullptr; p++) {
        if (IsPlaceholder(p[1]) && !Placeholder(p[1])) {
            return p[1];
        }
    }
    return 0;
}

// Bytes with their placeholders filled in, NUL bytes kept.
std::string ExpandBytes(const char *bytes, DWORD size) {
    std::string out;
    for (DWORD i = 0; bytes && i < size; i++) {
        if (bytes[i] == '%' && i + 1 < size && IsPlaceholder(bytes[i + 1])) {
            if (auto text = Placeholder(bytes[i + 1])) {
                out += *text;
                i++;
                continue;
            }
        }
        out += bytes[i];
    }
    return out;
}

std::string Expand(const char *text) {
    return text ? ExpandBytes(text, static_cast<DWORD>(std::strlen(text))) : std::string();
}

// Why a scenario cannot run on this machine, or "".
std::string SkipReason(const Scenario &s) {
    if (s.codePages == OnlyDoubleByte && !TheWorld.leadByte81) {
        return "needs an ANSI code page in which 0x81 is a lead byte (932, 936, 949, 950); "
               "this machine's is " +
               std::to_string(TheWorld.codePage);
    }
    if (s.codePages == NotDoubleByte && TheWorld.leadByte81) {
        return "its outcome differs where 0x81 is a lead byte, which the row marked for it checks";
    }
    if (s.wineDiffers && !ReadMachineFacts().wine.empty()) {
        return s.wineDiffers;
    }
    if ((s.registry == OtherViewOnly || s.registry == BothViews || s.registry == Wow6432Node) &&
        !TheWorld.windows64) {
        return "needs 64-bit Windows, which has two registry views";
    }
    for (const char *text :
         {s.bytes, s.commandLine, s.startIn, s.program, s.directory, s.entries, s.boxFolder}) {
        switch (MissingPlaceholder(text)) {
        case 0:
            continue;
        case 'U':
            return TheWorld.uncWhy;
        case 'W':
            return TheWorld.wideWhy;
        case 'T':
            return TheWorld.trailWhy;
        default:
            return TheWorld.drivesWhy;
        }
    }
    return {};
}

// ---- One scenario ------------------------------------------------------------------------

// The first difference found, as "what is [seen], not [wanted]".
struct Verdict {
    std::string detail;
    void Check(bool ok, const char *what, const std::string &seen, const std::string &wanted) {
        if (!ok && detail.empty()) {
            detail = std::string(what) + " is [" + seen + "], not [" + wanted + "]";
        }
    }
};

// Wine names a program started from a UNC folder "UNC\server\..." where Windows says
// "\\server\...".
std::string ProgramPath(const std::string &path) {
    if (_strnicmp(path.c_str(), "UNC\\", 4) == 0) {
        return "\\" + path.substr(3);
    }
    return path;
}

// The scenarios that started setup: the report says what an elevated run cannot show of them.
int SetupRuns;

enum Outcome { Passed, Failed, Refused, Interrupted };

// A row with its placeholders filled in, once, in the launcher's own ANSI bytes.
struct Case {
    const Scenario &row;
    std::string name; // GROUP/NAME
    std::string bytes, commandLine, startIn, program, directory, entries, boxFolder;
    std::string beside;           // the stand-in put beside LAUNCH.EXE, or ""
    std::wstring variable, value; // the environment variable set for the run, or ""
};

Case Expanded(const Scenario &row) {
    Case c{row,
           std::string(row.group) + "/" + row.name,
           ExpandBytes(row.bytes, row.size),
           Expand(row.commandLine),
           Expand(row.startIn),
           Expand(row.program),
           Expand(row.directory),
           Expand(row.entries),
           Expand(row.boxFolder),
           {},
           {},
           {}};
    if (row.besideLauncher) {
        c.beside = Expand(LAUNCHER_FOLDER) + "\\" + row.besideLauncher;
    }
    if (row.variable) {
        std::string text = row.variable;
        c.variable = Wide(text.substr(0, text.find('=')));
        c.value = Wide(text.substr(text.find('=') + 1));
    }
    return c;
}

// What one run of LAUNCHCK.EXE and LAUNCH.EXE showed.
struct Seen {
    Prediction prediction;
    BoxSeen box;
    LaunchEnd end;
    StartRecord record;
    std::optional<std::string> before, after; // the company's keys around the run
};

// The product's keys as the row has them. False when a closing console has put the keys back
// meanwhile: they stay so.
bool RegisterAsTheRowSays(const Case &c, Verdict *verdict) {
    RegistryGuard guard;
    if (RegistryRestored()) {
        return false;
    }
    std::string why;
    if (!ForgetProduct(&why)) {
        verdict->Check(false, "the product's keys before the run", why, "removed");
    }
    const Scenario &row = c.row;
    auto size = static_cast<DWORD>(c.bytes.size());
    if (row.registry == KeyOnly) {
        RegisterKeyOnly();
    } else if (row.registry == Value || row.registry == BothViews) {
        RegisterValue(row.type, c.bytes.data(), size);
    }
    if (row.registry == OtherViewOnly || row.registry == BothViews) {
        std::string other = Expand("%R\\PROD\\MISSING");
        other += '\0';
        bool both = row.registry == BothViews;
        RegisterValueAt(OtherView, ProductKey, row.type, both ? other.data() : c.bytes.data(),
                        both ? static_cast<DWORD>(other.size()) : size);
    } else if (row.registry == Wow6432Node) {
        RegisterValueAt(KEY_WOW64_64KEY, Wow6432NodeProductKey, row.type, c.bytes.data(), size);
    }
    return true;
}

// The stand-in beside LAUNCH.EXE and the variable the row asks for, and no record of an
// earlier run.
void Arrange(const Case &c, Verdict *verdict) {
    if (!c.beside.empty()) {
        PlaceStandin(c.beside);
    }
    if (!c.variable.empty()) {
        SetEnvironmentVariableW(c.variable.c_str(), c.value.c_str());
    }
    if (!RemoveFile(RecordFile())) {
        verdict->Check(false, "the record of the scenario before", "still there", "removed");
    }
}

// LAUNCHCK.EXE's prediction first, then LAUNCH.EXE itself, and what its start recorded.
Seen Run(const Case &c, const std::wstring &picture) {
    Seen seen;
    seen.before = SerializeProduct();
    seen.prediction = RunDiagnosis(Expand(DIAGNOSIS), Expand(LAUNCHER), c.commandLine, c.startIn,
                                   Expand("%R\\launchck-report.txt"));
    seen.end = RunLaunchExe(Expand(LAUNCHER), c.commandLine, c.startIn, &seen.box,
                            c.row.boxFolder ? picture : std::wstring());
    // Once LAUNCH.EXE and what it started have ended, a record that is not there, or not whole,
    // is only waited for a moment; a program that is expected may still be starting.
    seen.record = ReadRecord(seen.end.kind != LaunchEnd::Ended ? 0 : c.row.program ? 10000 : 200);
    seen.after = SerializeProduct();
    return seen;
}

void Unarrange(const Case &c) {
    if (!c.beside.empty()) {
        RemoveFile(Wide(c.beside)); // or the next scenario would start it
    }
    if (!c.variable.empty()) {
        SetEnvironmentVariableW(c.variable.c_str(), nullptr);
    }
}

// LAUNCH.EXE's end, the registry left as it was, the program it started and how.
void CheckLaunch(const Case &c, const Seen &seen, Verdict *verdict) {
    std::string wantedEnd = "exit code " + std::to_string(c.row.exitCode);
    verdict->Check(seen.end.kind == LaunchEnd::Ended && seen.end.exitCode == c.row.exitCode,
                   "LAUNCH.EXE's end", Describe(seen.end), wantedEnd);
    verdict->Check(seen.before && seen.after && *seen.before == *seen.after,
                   "the registry after the run", seen.after ? "changed" : "unreadable",
                   "as before");
    const StartRecord &record = seen.record;
    if (!c.row.program) {
        verdict->Check(!record.found, "the program started", record.program, "(none)");
        return;
    }
    // The launcher names the program by itself (SETUP1\SETUP.EXE, EDITOR.EXE, QUARLO.EXE): told
    // by the row's own file name, not by the expanded path, whose folders may hold any name.
    std::string_view file = c.row.program;
    file = file.substr(file.find_last_of('\\') + 1);
    std::string wantedCommand = file == "SETUP.EXE" ? "SETUP1\\SETUP.EXE" : std::string(file);
    SetupRuns += wantedCommand == "SETUP1\\SETUP.EXE";
    verdict->Check(record.found, "the program started", "(none)", c.program);
    if (record.found) {
        verdict->Check(_stricmp(ProgramPath(record.program).c_str(), c.program.c_str()) == 0,
                       "the program started", record.program, c.program);
        verdict->Check(record.directory == c.directory, "its directory", record.directory,
                       c.directory);
        verdict->Check(record.entries == c.entries, "its drive entries", record.entries, c.entries);
        verdict->Check(record.commandLine == wantedCommand, "its command line", record.commandLine,
                       wantedCommand);
        verdict->Check(record.show == "10", "its show state", record.show, "10");
    }
}

// The one box, its exact text, caption, icon and button; or none.
void CheckBox(const Case &c, const BoxSeen &box, Verdict *verdict) {
    if (!c.row.boxFolder) {
        verdict->Check(box.boxes == 0, "the box", box.text, "(none)");
        return;
    }
    std::string wantedText = "Could not change to directory " + c.boxFolder +
                             "!\n\nPlease run the installation program.";
    verdict->Check(box.boxes == 1, "the number of boxes", std::to_string(box.boxes), "1");
    verdict->Check(box.text == wantedText, "the box text", box.text, wantedText);
    verdict->Check(box.caption == "Launch Error", "the caption", box.caption, "Launch Error");
    verdict->Check(box.stopIcon || box.iconUnchecked, "the icon",
                   "not the stop icon: " + box.iconHow, "the stop icon");
    verdict->Check(box.onlyOk, "the buttons", std::to_string(box.buttons) + " button(s)",
                   "one, OK (IDOK)");
}

// What LAUNCHCK.EXE said beforehand is what LAUNCH.EXE then did.
void CheckPrediction(const Case &c, const Seen &seen, Verdict *verdict) {
    const Prediction &prediction = seen.prediction;
    const StartRecord &record = seen.record;
    verdict->Check(prediction.why.empty(), "LAUNCHCK's prediction", prediction.why, "made");
    if (!prediction.why.empty()) {
        return;
    }
    std::string started = record.found ? ProgramPath(record.program) : "";
    std::string entry = c.entries.empty() ? "" : c.entries.substr(0, c.entries.size() - 1);
    verdict->Check(seen.end.kind != LaunchEnd::Ended || prediction.exitCode == seen.end.exitCode,
                   "LAUNCHCK's exit code", std::to_string(prediction.exitCode), Describe(seen.end));
    verdict->Check(_stricmp(prediction.program.c_str(), started.c_str()) == 0, "LAUNCHCK's program",
                   prediction.program, started);
    verdict->Check(prediction.directory == (record.found ? record.directory : ""),
                   "LAUNCHCK's directory", prediction.directory, record.directory);
    verdict->Check(!record.found || prediction.entry == entry, "LAUNCHCK's drive entry",
                   prediction.entry, entry);
    verdict->Check(prediction.box == (seen.box.boxes ? seen.box.text : ""), "LAUNCHCK's box",
                   prediction.box, seen.box.text);
    // Where the product's program started, the product is healthy: LAUNCHCK must not have found
    // a Problem in its way.
    bool productStarted =
        record.found && (prediction.outcome == "main" || prediction.outcome == "editor");
    verdict->Check(!productStarted || prediction.problems.empty(),
                   "LAUNCHCK's Problems for a product that starts", prediction.problems, "none");
}

// The verdict on the console and in the report, and what the run saw in the report, whether it
// passed or not.
void Report(const Case &c, const Seen &seen, const Verdict &verdict) {
    if (!verdict.detail.empty()) {
        Say("FAIL %s: %s", c.name.c_str(), Printable(verdict.detail).c_str());
    } else {
        Say("ok   %s", c.name.c_str());
    }
    const LaunchEnd &end = seen.end;
    Note("       command line [%s] in %s; %s after %.2f s%s", Printable(c.commandLine).c_str(),
         Printable(c.startIn).c_str(), Describe(end).c_str(), end.milliseconds / 1000.0,
         end.retried ? (", started again after " + ErrorText(end.retried)).c_str() : "");
    const StartRecord &record = seen.record;
    if (record.found) {
        Note("       started %s in %s, drive entries [%s], command line [%s], show %s",
             Printable(record.program).c_str(), Printable(record.directory).c_str(),
             Printable(record.entries).c_str(), Printable(record.commandLine).c_str(),
             record.show.c_str());
        if (!record.others.empty()) {
            Note("       other entries beginning with = [%s]", Printable(record.others).c_str());
        }
    } else {
        Note("       started nothing");
    }
    if (seen.prediction.why.empty()) {
        Note("       LAUNCHCK.EXE said beforehand: %s, program [%s], exit code %lu, Problems [%s]",
             seen.prediction.outcome.c_str(), Printable(seen.prediction.program).c_str(),
             seen.prediction.exitCode, seen.prediction.problems.c_str());
    }
    const BoxSeen &box = seen.box;
    if (box.boxes) {
        Note("       box \"%s\" [%s], %s icon (%s), %d button(s)%s", Printable(box.caption).c_str(),
             Printable(box.text).c_str(),
             box.stopIcon        ? "stop"
             : box.iconUnchecked ? "an unchecked"
                                 : "another",
             box.iconHow.c_str(), box.buttons, box.onlyOk ? ", OK" : "");
    } else {
        Note("       no box");
    }
}

// One row: expanded once, then arranged, run, checked and reported.
Outcome RunScenario(const Scenario &row, const std::wstring &picture) {
    Case c = Expanded(row);
    Verdict verdict;
    if (!RegisterAsTheRowSays(c, &verdict)) {
        return Interrupted;
    }
    Arrange(c, &verdict);
    Seen seen = Run(c, picture);
    Unarrange(c);
    if (Stopping() || seen.end.kind == LaunchEnd::Stopped) {
        // Cut short: its outcome is unknown, neither passed nor failed.
        Say("stop %s: interrupted", c.name.c_str());
        return Interrupted;
    }
    if (RefusedByWindows(seen.end)) {
        Say("FAIL %s: Windows refuses to start LAUNCH.EXE: %s", c.name.c_str(),
            ErrorText(seen.end.error).c_str());
        return Refused;
    }
    CheckLaunch(c, seen, &verdict);
    CheckBox(c, seen.box, &verdict);
    CheckPrediction(c, seen, &verdict);
    Report(c, seen, verdict);
    return verdict.detail.empty() ? Passed : Failed;
}

// ---- The whole table ---------------------------------------------------------------------

// Files the scenarios need, placed once: on the root's drive, the drive letters and the UNC
// folder, where the machine has them.
const char *const Programs[] = {
    "%R\\PROD\\X\\QUARLO.EXE",  "%R\\PROD\\X\\EDITOR.EXE", "%E:\\PROD\\X\\QUARLO.EXE",
    "%E:\\QUARLO.EXE",          "%D:\\X\\QUARLO.EXE",      "%U\\dir\\QUARLO.EXE",
    LONG_FOLDER "\\QUARLO.EXE", FOLDER_248 "\\QUARLO.EXE", FOLDER_249 "\\QUARLO.EXE",
    FOLDER_258 "\\QUARLO.EXE",  FOLDER_259 "\\QUARLO.EXE", SETUP,
    DBCS_FOLDER "\\QUARLO.EXE", "%W\\QUARLO.EXE",
};

bool Available(const char *text) {
    return MissingPlaceholder(text) == 0;
}

// --only's list: groups or GROUP/NAME scenarios, separated by commas.
std::vector<std::string> OnlyItems(const char *only) {
    std::vector<std::string> items;
    std::string list = only;
    for (size_t start = 0; start <= list.size();) {
        size_t end = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Whether an item of --only's list names the scenario: its group, or GROUP/NAME.
bool Names(const std::string &item, const Scenario &s) {
    return item == s.group || item == std::string(s.group) + "/" + s.name;
}

bool Selected(const char *only, const Scenario &s) {
    if (!only) {
        return true;
    }
    std::vector<std::string> items = OnlyItems(only);
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string &item) { return Names(item, s); });
}

} // namespace

std::string UnnamedInOnly(const char *only) {
    for (const std::string &item : OnlyItems(only)) {
        if (std::none_of(std::begin(Scenarios), std::end(Scenarios),
                         [&](const Scenario &s) { return Names(item, s); })) {
            return item;
        }
    }
    return "";
}

bool PrepareScenarios() {
    bool ok = MakeFolders(Wide(Expand("%R\\PROD\\EMPTY"))) &&
              MakeFolders(Wide(Expand("%R\\my bin"))) &&
              MakeFolders(Wide(Expand(LAUNCHER_FOLDER))) && MakeFolders(Wide(Expand(START_FOLDER)));
    ok = ok && CopyClean(TheWorld.launcher, Wide(Expand(LAUNCHER))) &&
         CopyClean(TheWorld.diagnosis, Wide(Expand(DIAGNOSIS))) &&
         CopyClean(TheWorld.launcher, Wide(Expand("%R\\my bin\\LAUNCH.EXE")));
    if (!ok) {
        Say("cannot set up the kit's folders in %s (%s)", Printable(TheWorld.root).c_str(),
            ErrorText(GetLastError()).c_str());
        return false;
    }
    for (const char *file : Programs) {
        if (!Available(file)) {
            continue;
        }
        std::string path = Expand(file);
        if (!PlaceStandin(path)) {
            Say("cannot place a stand-in at %s (%s)", Printable(path).c_str(),
                ErrorText(GetLastError()).c_str());
            ok = false;
        }
    }
    // Only the launcher writes drive entries: none is inherited from the kit's own parent.
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        char name[4] = {'=', letter, ':', 0};
        SetEnvironmentVariableA(name, nullptr);
    }
    SetEnvironmentVariableA("PRODDIR", "PROD\\X");
    return ok;
}

// What the scenarios put on the drive letters and the UNC folder; the rest goes with the root.
// Each begins with one placeholder: a drive letter or the UNC folder.
constexpr const char *ScenarioTrees[] = {"%E:\\PROD", "%E:\\QUARLO.EXE", LONG_FOLDER, "%D:\\X",
                                         "%U\\dir"};

void ListScenarioFiles(const std::function<void(const std::string &)> &each) {
    for (const char *tree : ScenarioTrees) {
        if (Available(tree)) {
            each(Expand(tree));
        }
    }
}

namespace {

// \\SERVER\SHARE with folders below it, none of them "." or "..".
bool UncFolder(const std::wstring &path) {
    if (path.size() < 3 || path.compare(0, 2, L"\\\\") != 0 ||
        path.find_first_of(L"*?:/") != std::wstring::npos) {
        return false;
    }
    size_t parts = 0;
    for (size_t at = 2; at <= path.size(); parts++) {
        size_t end = std::min(path.find(L'\\', at), path.size());
        std::wstring part = path.substr(at, end - at);
        if (part.empty() || part == L"." || part == L"..") {
            return false;
        }
        at = end + 1;
    }
    return parts >= 2;
}

} // namespace

bool IsScenarioTree(const std::wstring &path) {
    for (const char *tree : ScenarioTrees) {
        std::wstring rest = Wide(tree + 2); // after the placeholder
        if (path.size() <= rest.size() ||
            CompareStringOrdinal(path.c_str() + path.size() - rest.size(),
                                 static_cast<int>(rest.size()), rest.c_str(),
                                 static_cast<int>(rest.size()), TRUE) != CSTR_EQUAL) {
            continue;
        }
        std::wstring head = path.substr(0, path.size() - rest.size());
        if (tree[1] == 'U'
                ? UncFolder(head)
                : head.size() == 1 && ((head[0] | 0x20) >= L'a' && (head[0] | 0x20) <= L'z')) {
            return true;
        }
    }
    return false;
}

void RemoveScenarioFiles(std::vector<std::string> *left) {
    ListScenarioFiles([&](const std::string &tree) {
        if (!RemoveTree(Wide(tree))) {
            left->push_back(Printable(tree));
        }
    });
}

int RunScenarios(const char *only, const std::wstring &picture, Tally *tally, bool *refused) {
    int selected = 0;
    std::wstring first = picture; // one picture: the first box
    for (const Scenario &s : Scenarios) {
        if (Stopping() || *refused) {
            break;
        }
        if (!Selected(only, s)) {
            continue;
        }
        selected++;
        std::string why = SkipReason(s);
        if (!why.empty()) {
            tally->skipped++;
            Say("skip %s/%s: %s", s.group, s.name, why.c_str());
            continue;
        }
        switch (RunScenario(s, first)) {
        case Passed:
            tally->passed++;
            break;
        case Failed:
            tally->failed++;
            break;
        case Refused:
            tally->failed++;
            *refused = true;
            break;
        case Interrupted:
            break;
        }
        if (s.boxFolder) {
            first.clear();
        }
    }
    {
        RegistryGuard guard;
        if (!RegistryRestored()) {
            ForgetProduct();
        }
    }
    if (SetupRuns) { // the kit runs only elevated
        Say("note: the %d setup scenarios ran elevated, where Windows applies no installer "
            "detection: a SETUP.EXE that a user's double-click could not start (error 740) "
            "passes here. See the deploying page, docs\\deploying.html in the release.",
            SetupRuns);
    }
    return selected;
}

} // namespace kit

/*
 * The scenarios of LAUNCH.EXE, one table for every machine, and how one is run and judged.
 *
 * Each scenario registers the product (or not) with exact bytes, starts the launcher with an
 * exact command line, closes any box it shows, and checks the exit code, which stand-in started
 * (or none), the directory, "=X:" entries, command line and show state it inherited, the exact box
 * text, caption, icon and button, and that the registry is as it was.
 *
 * The table names what the kit sets up at run time by placeholders, filled in before a scenario
 * runs: %R the kit's root folder under %TEMP%, %C its drive letter, %E and %D two drive letters
 * mapped to folders of the root (%e and %d in small letters), %Q a letter that names no drive,
 * %U a UNC folder, %W a start folder longer than 261 bytes under code page 932. A scenario that
 * names a part the machine could not give is skipped with the reason.
 */
#include "kit.h"
#include "backup.h"
#include "wine_helpers.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#define LAUNCHER_FOLDER "%R\\bin"
#define LAUNCHER LAUNCHER_FOLDER "\\LAUNCH.EXE"
#define START_FOLDER "%R\\start"
#define SETUP START_FOLDER "\\SETUP1\\SETUP.EXE"

/* A folder of 240 characters, entered and started from; and one of 259, the longest value. */
#define L40 "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
#define LONG_NAME L40 L40 L40 L40 L40 "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
#define LONG_FOLDER "%E:\\" LONG_NAME
#define LONGEST_FOLDER LONG_FOLDER "MMMMMMMMMMMMMMMMMMM"

/* Where the outcome differs by the ANSI code page. */
enum CodePages { ANY_CODE_PAGE, ONLY_932, NOT_932 };

/* Where the value is: in the launcher's own registry view (which the kit shares, being built
 * for the same architecture), only in the other view, in both with another folder in the other,
 * or written through the 64-bit view's explicit path SOFTWARE\Wow6432Node\... */
enum Registry { NOT_REGISTERED, KEY_ONLY, VALUE, OTHER_VIEW, BOTH_VIEWS, WOW6432NODE };

typedef struct {
    const char *group;
    const char *name;
    enum Registry registry;
    DWORD type;
    const char *bytes;
    DWORD size;
    const char *commandLine;
    const char *startIn;
    long exitCode;
    const char *program; /* the stand-in that starts, or NULL for none */
    const char *directory;
    const char *entries;
    const char *boxFolder;      /* the folder named in the box, or NULL for no box */
    enum CodePages codePages;   /* where the outcome differs by the ANSI code page */
    const char *besideLauncher; /* a stand-in put beside LAUNCH.EXE for this run, or NULL */
    const char *variable;       /* an environment variable set for this run, or NULL */
} Scenario;

/* A string value with its terminator, and one stored without. */
#define SZ(text) VALUE, REG_SZ, text, sizeof(text)
#define TYPED(type, text) VALUE, type, text, sizeof(text)
#define BARE(type, text) VALUE, type, text, sizeof(text) - 1

#define STORED(where, text) where, REG_SZ, text, sizeof(text)

#define PLAIN "LAUNCH.EXE"
/* The install folder in the kit's own folder, on the drive of %TEMP% (%C), and the same on the
 * first drive letter the kit maps. */
#define MAIN_X "%R\\PROD\\X\\QUARLO.EXE", "%R\\PROD\\X", "=%C:=%R\\PROD\\X;", NULL
#define MAIN_E "%E:\\PROD\\X\\QUARLO.EXE", "%E:\\PROD\\X", "=%E:=%E:\\PROD\\X;", NULL
#define EDITOR_X "%R\\PROD\\X\\EDITOR.EXE", "%R\\PROD\\X", "=%C:=%R\\PROD\\X;", NULL
#define SETUP_RUN SETUP, START_FOLDER, "", NULL
#define NOTHING NULL, NULL, NULL

/* 260 characters and a NUL, filled in by main. */
static char Filler[261];

/* The install folder's parent and the character U+8868 of code page 932, whose second byte is a
 * backslash. */
#define DBCS_FOLDER "%R\\PROD\\\x95\x5C"

static const Scenario Scenarios[] = {
    /* Every outcome of the launch decision. */
    {"decision", "main program", SZ("%R\\PROD\\X"), PLAIN, START_FOLDER, 0, MAIN_X},
    {"decision", "editor", SZ("%R\\PROD\\X"), PLAIN " EDITOR", START_FOLDER, 0, EDITOR_X},
    {"decision", "editor in small letters", SZ("%R\\PROD\\X"), PLAIN " editor", START_FOLDER, 0,
     EDITOR_X},
    {"decision", "editor in mixed letters", SZ("%R\\PROD\\X"), PLAIN " eDiToR", START_FOLDER, 0,
     EDITOR_X},
    {"decision", "not registered", NOT_REGISTERED, 0, NULL, 0, PLAIN, START_FOLDER, 0, SETUP_RUN},
    {"decision", "not registered, editor asked", NOT_REGISTERED, 0, NULL, 0, PLAIN " EDITOR",
     START_FOLDER, 0, SETUP_RUN},
    {"decision", "folder missing", SZ("%R\\PROD\\MISSING"), PLAIN, START_FOLDER, 1, NOTHING,
     "%R\\PROD\\MISSING"},
    {"decision", "folder without the program", SZ("%R\\PROD\\EMPTY"), PLAIN, START_FOLDER, 0,
     NOTHING, NULL},

    /* How Windows searches for the programs. "SETUP1\SETUP.EXE" is no explicit path: the folder
     * of LAUNCH.EXE comes before the current directory, as for a bare name. With
     * NoDefaultCurrentDirectoryInExePath set the current directory is not searched for a bare
     * name: the main program in the install folder is not found, silently, with exit code 0. */
    {"decision", "setup beside the launcher first", NOT_REGISTERED, 0, NULL, 0, PLAIN, START_FOLDER,
     0, LAUNCHER_FOLDER "\\SETUP1\\SETUP.EXE", START_FOLDER, "", NULL, ANY_CODE_PAGE,
     "SETUP1\\SETUP.EXE"},
    {"decision", "no current directory in the search", SZ("%R\\PROD\\X"), PLAIN, START_FOLDER, 0,
     NOTHING, NULL, ANY_CODE_PAGE, NULL, "NoDefaultCurrentDirectoryInExePath=1"},

    /* The editor switch's near misses, and odd command lines. */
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
    /* Bytes above 0x7F, run under the default code page and again under 932. The launcher sees
     * its command line as Windows NT hands it over: converted to Unicode by CreateProcessA and
     * back by GetCommandLineA, in the ANSI code page. */
    {"tail", "quoted name with a trail byte 0x5C", SZ("%R\\PROD\\X"),
     "\"%R\\\x95\x5C\\LAUNCH.EXE\" EDITOR", START_FOLDER, 0, EDITOR_X},
    {"tail", "unquoted name with a trail byte 0x5C", SZ("%R\\PROD\\X"), "L\x95\x5C.EXE EDITOR",
     START_FOLDER, 0, EDITOR_X},
    {"tail", "lead byte before the closing quote", SZ("%R\\PROD\\X"), "\"LAUNCH\x81\"EDITOR",
     START_FOLDER, 0, EDITOR_X, NOT_932},
    /* Under code page 932, 0x81 and the quote after it are no valid character: the conversion to
     * Unicode makes the pair one default character (0x81 0x45 when converted back), so the quote
     * never reaches the launcher, the name runs to the end and the tail is empty. */
    {"tail", "lead byte before the closing quote", SZ("%R\\PROD\\X"), "\"LAUNCH\x81\"EDITOR",
     START_FOLDER, 0, MAIN_X, ONLY_932},
    {"tail", "lead byte at the end", SZ("%R\\PROD\\X"), "\"LAUNCH EDITOR\x81", START_FOLDER, 0,
     MAIN_X},
    {"tail", "double-byte switch", SZ("%R\\PROD\\X"),
     PLAIN " \x82\x64"
           "DITOR",
     START_FOLDER, 0, MAIN_X},

    /* Code page 932 only: an install folder whose name ends in a trail byte 0x5C, and a start
     * folder (%W) of two-byte characters: under MAX_PATH in characters, but over 261 bytes, so
     * that its directory does not fit the launcher's buffer after Windows has entered it. */
    {"codepage", "install folder with a trail byte 0x5C", SZ(DBCS_FOLDER), PLAIN, START_FOLDER, 0,
     DBCS_FOLDER "\\QUARLO.EXE", DBCS_FOLDER, "=%C:=" DBCS_FOLDER ";", NULL, ONLY_932},
    {"codepage", "start folder longer than 261 bytes", SZ("."), PLAIN, "%W", 1, NOTHING, ".",
     ONLY_932},

    /* Registry values: absent, other types, boundary lengths, no terminator. */
    {"registry", "key without the value", KEY_ONLY, 0, NULL, 0, PLAIN, START_FOLDER, 0, SETUP_RUN},
    {"registry", "only in the other view", STORED(OTHER_VIEW, "%R\\PROD\\X"), PLAIN, START_FOLDER,
     0, SETUP_RUN},
    {"registry", "both views: its own is read", STORED(BOTH_VIEWS, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, MAIN_X},
#ifdef _WIN64
    /* The x86_64 twin reads the 64-bit view, where Wow6432Node is the 32-bit programs' view. */
    {"registry", "written under Wow6432Node", STORED(WOW6432NODE, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, SETUP_RUN},
#else
    /* The product, a 32-bit program, reads HKLM\SOFTWARE through Wow6432Node on 64-bit Windows:
     * where an installer must write AppPath. */
    {"registry", "written under Wow6432Node", STORED(WOW6432NODE, "%R\\PROD\\X"), PLAIN,
     START_FOLDER, 0, MAIN_X},
#endif
    {"registry", "259 characters, the longest", SZ(LONGEST_FOLDER), PLAIN, START_FOLDER, 1, NOTHING,
     LONGEST_FOLDER},
    {"registry", "260 characters, too large", VALUE, REG_SZ, Filler, 261, PLAIN, START_FOLDER, 0,
     SETUP_RUN},
    {"registry", "260 bytes without terminator", VALUE, REG_BINARY, Filler, 260, PLAIN,
     START_FOLDER, 0, SETUP_RUN},
    {"registry", "string without terminator", BARE(REG_SZ, "%R\\PROD\\X"), PLAIN, START_FOLDER, 0,
     MAIN_X},
    {"registry", "binary without terminator", BARE(REG_BINARY, "%R\\PROD\\X"), PLAIN, START_FOLDER,
     0, MAIN_X},
    {"registry", "multi-string", TYPED(REG_MULTI_SZ, "%R\\PROD\\X\0E:\\OTHER\0"), PLAIN,
     START_FOLDER, 0, MAIN_X},
    {"registry", "expandable string not expanded", TYPED(REG_EXPAND_SZ, "%R\\%PRODDIR%"), PLAIN,
     START_FOLDER, 1, NOTHING, "%R\\%PRODDIR%"},
    {"registry", "number 1", VALUE, REG_DWORD, "\x01\0\0\0", 4, PLAIN, START_FOLDER, 1, NOTHING,
     "\x01"},
    {"registry", "empty string", SZ(""), PLAIN, START_FOLDER, 1, NOTHING, ""},
    {"registry", "zero bytes", VALUE, REG_SZ, "", 0, PLAIN, START_FOLDER, 1, NOTHING, ""},

    /* Folders: relative, drive root, small drive letter, trailing backslash, UNC, long. */
    {"folders", "trailing backslash", SZ("%R\\PROD\\X\\"), PLAIN, START_FOLDER, 0, MAIN_X},
    {"folders", "forward slashes", SZ("%R/PROD/X"), PLAIN, START_FOLDER, 0, MAIN_X},
    {"folders", "drive root", SZ("%E:\\"), PLAIN, START_FOLDER, 0, "%E:\\QUARLO.EXE", "%E:\\",
     "=%E:=%E:\\;", NULL},
    {"folders", "small drive letter", SZ("%d:\\x"), PLAIN, START_FOLDER, 0, "%D:\\X\\QUARLO.EXE",
     "%d:\\x", "=%D:=%d:\\x;", NULL},
    {"folders", "relative", SZ("PROD\\X"), PLAIN, "%E:\\", 0, MAIN_E},
    {"folders", "drive-relative", SZ("%E:PROD\\X"), PLAIN, START_FOLDER, 0, MAIN_E},
    {"folders", "UNC", SZ("%U\\dir"), PLAIN, START_FOLDER, 0, "%U\\dir\\QUARLO.EXE", "%U\\dir", "",
     NULL},
    {"folders", "long folder", SZ(LONG_FOLDER), PLAIN, START_FOLDER, 0, LONG_FOLDER "\\QUARLO.EXE",
     LONG_FOLDER, "=%E:=" LONG_FOLDER ";", NULL},
    {"folders", "drive missing", SZ("%Q:\\PROD"), PLAIN, START_FOLDER, 1, NOTHING, "%Q:\\PROD"},
};

/* ---- Placeholders ---------------------------------------------------------------------- */

/* The expanded texts of the scenario being run; emptied before each. */
static char Arena[1 << 16];
static size_t ArenaUsed;

/* A placeholder's text, or NULL when the machine has none. */
static const char *Placeholder(char name) {
    static char letter[2];
    letter[1] = '\0';
    switch (name) {
    case 'R':
        return TheWorld.root;
    case 'C':
        letter[0] = (char)(TheWorld.root[0] & ~0x20);
        return letter;
    case 'E':
    case 'D':
    case 'e':
    case 'd':
        if (!TheWorld.drives[0]) {
            return NULL;
        }
        letter[0] = TheWorld.drives[name == 'E' || name == 'e' ? 0 : 1];
        letter[0] = (char)(name == 'e' || name == 'd' ? letter[0] | 0x20 : letter[0]);
        return letter;
    case 'Q':
        letter[0] = TheWorld.missing;
        return TheWorld.missing ? letter : NULL;
    case 'U':
        return TheWorld.unc[0] ? TheWorld.unc : NULL;
    case 'W':
        return TheWorld.wideStart[0] ? TheWorld.wideStart : NULL;
    default:
        return "";
    }
}

static int IsPlaceholder(char name) {
    return name != '\0' && strchr("RCEDedQUW", name) != NULL;
}

/* The first placeholder of a text that has no value on this machine, or 0 when all have one. */
static char MissingPlaceholder(const char *text) {
    const char *p;
    for (p = text; p && (p = strchr(p, '%')) != NULL; p++) {
        if (IsPlaceholder(p[1]) && !Placeholder(p[1])) {
            return p[1];
        }
    }
    return 0;
}

/* Bytes with their placeholders filled in, each NUL-separated part on its own; *size in and out.
 * NULL stays NULL. */
static const char *ExpandBytes(const char *bytes, DWORD *size) {
    char *out = Arena + ArenaUsed;
    DWORD i;
    size_t used = 0;
    if (!bytes) {
        return NULL;
    }
    for (i = 0; i < *size; i++) {
        const char *text = NULL;
        if (bytes[i] == '%' && i + 1 < *size && IsPlaceholder(bytes[i + 1])) {
            text = Placeholder(bytes[i + 1]);
            i++;
        }
        if (text) {
            size_t length = strlen(text);
            memcpy(out + used, text, length);
            used += length;
        } else {
            out[used++] = bytes[i];
        }
    }
    out[used] = '\0';
    ArenaUsed += used + 1;
    *size = (DWORD)used;
    return out;
}

static const char *Expand(const char *text) {
    DWORD size;
    if (!text) {
        return NULL;
    }
    size = (DWORD)strlen(text);
    return ExpandBytes(text, &size);
}

/* Why a scenario cannot run on this machine, or NULL. */
static const char *SkipReason(const Scenario *s) {
    static char why[160];
    const char *texts[] = {s->bytes,     s->commandLine, s->startIn,  s->program,
                           s->directory, s->entries,     s->boxFolder};
    size_t i;
    if (s->codePages == ONLY_932 && TheWorld.codePage != 932) {
        snprintf(why, sizeof why, "needs the ANSI code page 932; this machine's is %u",
                 TheWorld.codePage);
        return why;
    }
    if (s->codePages == NOT_932 && TheWorld.codePage == 932) {
        return "its outcome differs under code page 932, which the row marked for it checks";
    }
    if ((s->registry == OTHER_VIEW || s->registry == BOTH_VIEWS || s->registry == WOW6432NODE) &&
        !TheWorld.windows64) {
        return "needs 64-bit Windows, which has two registry views";
    }
    for (i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        char missing = MissingPlaceholder(texts[i]);
        if (missing) {
            return missing == 'U'   ? TheWorld.uncWhy
                   : missing == 'W' ? TheWorld.wideWhy
                                    : TheWorld.drivesWhy;
        }
    }
    return NULL;
}

/* ---- One scenario ---------------------------------------------------------------------- */

/* The registry view that is not the launcher's own. */
#ifdef _WIN64
static const REGSAM OtherView = KEY_WOW64_32KEY;
#else
static const REGSAM OtherView = KEY_WOW64_64KEY;
#endif

static void Check(int ok, const char *what, const char *seen, const char *wanted, char *detail,
                  size_t capacity) {
    if (!ok && detail[0] == '\0') {
        snprintf(detail, capacity, "%s is [%s], not [%s]", what, seen ? seen : "(none)",
                 wanted ? wanted : "(none)");
    }
}

/* Wine names a program started from a UNC folder "UNC\server\..." where Windows says
 * "\\server\...". */
static const char *ProgramPath(const char *path) {
    static char fixed[MAX_PATH * 2];
    if (_strnicmp(path, "UNC\\", 4) == 0) {
        snprintf(fixed, sizeof fixed, "\\%s", path + 3);
        return fixed;
    }
    return path;
}

/* A text for the report: line feeds as "\n", bytes outside ASCII in hex. */
static const char *Printable(const char *text) {
    static char out[4][2048];
    static int next;
    char *o = out[next++ % 4];
    size_t used = 0;
    for (; text && *text && used + 5 < sizeof out[0]; text++) {
        unsigned char c = (unsigned char)*text;
        if (c == '\n') {
            used += (size_t)snprintf(o + used, 5, "\\n");
        } else if (c < 0x20 || c >= 0x7F) {
            used += (size_t)snprintf(o + used, 5, "\\x%02X", c);
        } else {
            o[used++] = (char)c;
        }
    }
    o[used] = '\0';
    return o;
}

/* Deletes a file, waiting up to ten seconds while it is in use: a stand-in that wrote its record
 * may still be ending, with its own file and the record open. 1 when the file is gone. */
static int RemoveFile(const char *path) {
    int tries;
    for (tries = 0; tries < 100; tries++) {
        if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND ||
            GetLastError() == ERROR_PATH_NOT_FOUND) {
            return 1;
        }
        Sleep(100);
    }
    return 0;
}

static void RunScenario(const Scenario *template, const char *screenshot, Tally *tally,
                        int (*stop)(void)) {
    Scenario s = *template;
    char detail[1024] = "";
    char wantedText[1024];
    char exitText[2][16];
    BoxSeen box;
    StartRecord record;
    long exitCode;
    const char *wantedCommand;
    char beside[MAX_PATH * 2], variable[256];
    char *before, *after;

    ArenaUsed = 0;
    s.bytes = ExpandBytes(s.bytes, &s.size);
    s.commandLine = Expand(s.commandLine);
    s.startIn = Expand(s.startIn);
    s.program = Expand(s.program);
    s.directory = Expand(s.directory);
    s.entries = Expand(s.entries);
    s.boxFolder = Expand(s.boxFolder);

    ForgetProduct();
    if (s.registry == KEY_ONLY) {
        RegisterKeyOnly();
    } else if (s.registry == VALUE || s.registry == BOTH_VIEWS) {
        RegisterValue(s.type, s.bytes, s.size);
    }
    if (s.registry == OTHER_VIEW || s.registry == BOTH_VIEWS) {
        const char *other = Expand("%R\\PROD\\MISSING");
        RegisterValueAt(OtherView, PRODUCT_KEY, s.type, s.registry == BOTH_VIEWS ? other : s.bytes,
                        s.registry == BOTH_VIEWS ? (DWORD)strlen(other) + 1 : s.size);
    } else if (s.registry == WOW6432NODE) {
        RegisterValueAt(KEY_WOW64_64KEY, "SOFTWARE\\Wow6432Node\\Talvox\\Ombrik\\Quarlo\\1.000",
                        s.type, s.bytes, s.size);
    }
    if (s.besideLauncher) {
        snprintf(beside, sizeof beside, "%s\\%s", Expand(LAUNCHER_FOLDER), s.besideLauncher);
        PlaceStandin(beside);
    }
    if (s.variable) {
        snprintf(variable, sizeof variable, "%s", s.variable);
        *strchr(variable, '=') = '\0';
        SetEnvironmentVariableA(variable, variable + strlen(variable) + 1);
    }
    if (!RemoveFile(RecordFile())) {
        Check(0, "the record of the scenario before", "still there", "removed", detail,
              sizeof detail);
    }
    before = SerializeProduct();

    exitCode = RunLaunchExe(Expand(LAUNCHER), s.commandLine, s.startIn, &box,
                            s.boxFolder ? screenshot : NULL);
    ReadRecord(&record, s.program ? 10000 : 800);
    after = SerializeProduct();
    if (s.besideLauncher) {
        RemoveFile(beside); /* or the next scenario would start it */
    }
    if (s.variable) {
        SetEnvironmentVariableA(variable, NULL);
    }

    if (stop()) {
        /* Cut short: its outcome is unknown, neither passed nor failed. */
        Say("stop %s/%s: interrupted", s.group, s.name);
        free(before);
        free(after);
        return;
    }
    snprintf(exitText[0], sizeof exitText[0], "%ld", exitCode);
    snprintf(exitText[1], sizeof exitText[1], "%ld", s.exitCode);
    Check(exitCode == s.exitCode, "the exit code", exitText[0], exitText[1], detail, sizeof detail);
    Check(before && after && strcmp(before, after) == 0, "the registry after the run",
          after ? "changed" : "unreadable", "as before", detail, sizeof detail);
    free(before);
    free(after);
    if (s.program) {
        wantedCommand = strstr(s.program, "SETUP1")   ? "SETUP1\\SETUP.EXE"
                        : strstr(s.program, "EDITOR") ? "EDITOR.EXE"
                                                      : "QUARLO.EXE";
        Check(record.found, "the program started", NULL, s.program, detail, sizeof detail);
        if (record.found) {
            Check(_stricmp(ProgramPath(record.program), s.program) == 0, "the program started",
                  record.program, s.program, detail, sizeof detail);
            Check(strcmp(record.directory, s.directory) == 0, "its directory", record.directory,
                  s.directory, detail, sizeof detail);
            Check(strcmp(record.entries, s.entries) == 0, "its =X: entries", record.entries,
                  s.entries, detail, sizeof detail);
            Check(strcmp(record.commandLine, wantedCommand) == 0, "its command line",
                  record.commandLine, wantedCommand, detail, sizeof detail);
            Check(strcmp(record.show, "10") == 0, "its show state", record.show, "10", detail,
                  sizeof detail);
        }
    } else {
        Check(!record.found, "the program started", record.program, NULL, detail, sizeof detail);
    }
    if (s.boxFolder) {
        snprintf(wantedText, sizeof wantedText,
                 "Could not change to directory %s!\n\nPlease run the installation program.",
                 s.boxFolder);
        Check(box.boxes == 1, "the number of boxes", box.boxes ? "several" : "0", "1", detail,
              sizeof detail);
        Check(strcmp(box.text, wantedText) == 0, "the box text", box.text, wantedText, detail,
              sizeof detail);
        Check(strcmp(box.caption, "Launch Error") == 0, "the caption", box.caption, "Launch Error",
              detail, sizeof detail);
        Check(box.stopIcon, "the icon", "not the stop icon", "the stop icon", detail,
              sizeof detail);
        Check(box.buttons == 1 && strcmp(box.button, "OK") == 0, "the buttons", box.button, "OK",
              detail, sizeof detail);
    } else {
        Check(box.boxes == 0, "the box", box.text, NULL, detail, sizeof detail);
    }

    if (detail[0]) {
        tally->failed++;
        Say("FAIL %s/%s: %s", s.group, s.name, Printable(detail));
    } else {
        tally->passed++;
        Say("ok   %s/%s", s.group, s.name);
    }
    /* What it saw, for the report, whether it passed or not. */
    Note("       command line [%s] in %s; exit code %ld", Printable(s.commandLine), s.startIn,
         exitCode);
    if (record.found) {
        Note("       started %s in %s, entries [%s], command line [%s], show %s",
             Printable(record.program), Printable(record.directory), Printable(record.entries),
             Printable(record.commandLine), record.show);
    } else {
        Note("       started nothing");
    }
    if (box.boxes) {
        Note("       box \"%s\" [%s], %s icon, %d button(s) \"%s\"", Printable(box.caption),
             Printable(box.text), box.stopIcon ? "stop" : "another", box.buttons, box.button);
    } else {
        Note("       no box");
    }
}

/* ---- The whole table ------------------------------------------------------------------- */

/* Files the scenarios need, placed once: on the root's drive, the drive letters and the UNC
 * folder, where the machine has them. */
static const char *const Programs[] = {
    "%R\\PROD\\X\\QUARLO.EXE",  "%R\\PROD\\X\\EDITOR.EXE",
    "%E:\\PROD\\X\\QUARLO.EXE", "%E:\\QUARLO.EXE",
    "%D:\\X\\QUARLO.EXE",       "%U\\dir\\QUARLO.EXE",
    LONG_FOLDER "\\QUARLO.EXE", SETUP,
    DBCS_FOLDER "\\QUARLO.EXE", "%W\\QUARLO.EXE",
};

static int Available(const char *text) {
    return MissingPlaceholder(text) == 0;
}

int PrepareScenarios(void) {
    size_t i;
    int ok;
    ArenaUsed = 0;
    memset(Filler, 'P', 260);
    ok = MakeFolders(Expand("%R\\PROD\\EMPTY")) && MakeFolders(Expand("%R\\my bin")) &&
         MakeFolders(Expand(LAUNCHER_FOLDER)) && MakeFolders(Expand(START_FOLDER));
    ok = ok && CopyFileA(TheWorld.launcher, Expand(LAUNCHER), FALSE) &&
         CopyFileA(TheWorld.launcher, Expand("%R\\my bin\\LAUNCH.EXE"), FALSE);
    if (!ok) {
        Say("cannot set up the kit's folders in %s (error %lu)", TheWorld.root, GetLastError());
        return 0;
    }
    for (i = 0; i < sizeof Programs / sizeof Programs[0]; i++) {
        const char *path;
        if (!Available(Programs[i]) || (strchr(Programs[i], '\x95') && TheWorld.codePage != 932)) {
            continue;
        }
        ArenaUsed = 0;
        path = Expand(Programs[i]);
        if (!PlaceStandin(path)) {
            Say("cannot place a stand-in at %s (error %lu)", Printable(path), GetLastError());
            ok = 0;
        }
    }
    /* Only the launcher writes "=X:" entries. */
    for (i = 0; i < 26; i++) {
        char name[4] = {'=', (char)('A' + i), ':', 0};
        SetEnvironmentVariableA(name, NULL);
    }
    SetEnvironmentVariableA("PRODDIR", "PROD\\X");
    return ok;
}

void ListScenarioFiles(void (*each)(const char *path)) {
    /* What lies on the drive letters and the UNC folder; the rest goes with the root. */
    static const char *const trees[] = {"%E:\\PROD", "%E:\\QUARLO.EXE", LONG_FOLDER, "%D:\\X",
                                        "%U\\dir"};
    size_t i;
    for (i = 0; i < sizeof trees / sizeof trees[0]; i++) {
        if (Available(trees[i])) {
            ArenaUsed = 0;
            each(Expand(trees[i]));
        }
    }
}

static void Remove(const char *path) {
    RemoveTree(path);
}

void RemoveScenarioFiles(void) {
    ListScenarioFiles(Remove);
}

/* Whether "GROUP" or "GROUP/NAME" names this scenario. */
static int Selected(const char *only, const Scenario *s) {
    size_t length = strlen(s->group);
    if (!only) {
        return 1;
    }
    return strcmp(only, s->group) == 0 ||
           (strncmp(only, s->group, length) == 0 && only[length] == '/' &&
            strcmp(only + length + 1, s->name) == 0);
}

int RunScenarios(const char *only, const char *screenshot, Tally *tally, int (*stop)(void)) {
    size_t i;
    int selected = 0;
    for (i = 0; i < sizeof Scenarios / sizeof Scenarios[0] && !stop(); i++) {
        const Scenario *s = &Scenarios[i];
        const char *why;
        if (!Selected(only, s)) {
            continue;
        }
        selected++;
        why = SkipReason(s);
        if (why) {
            tally->skipped++;
            Say("skip %s/%s: %s", s->group, s->name, why);
            continue;
        }
        RunScenario(s, screenshot, tally, stop);
        if (s->boxFolder) {
            screenshot = NULL; /* one picture: the first box */
        }
    }
    ForgetProduct();
    return selected;
}

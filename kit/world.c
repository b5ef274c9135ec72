/*
 * The kit's world on the machine: a root folder of its own under %TEMP%, two drive letters
 * mapped to folders of it (DefineDosDevice, as subst does), a UNC folder through the machine's
 * administrative share, and their removal at the end. Nothing that exists is touched: the
 * letters are free ones, chosen at run time.
 */
#include "kit.h"

#include <string.h>
#include <tlhelp32.h>

World TheWorld;

int DeleteTree(const char *path) {
    char pattern[MAX_PATH * 2];
    WIN32_FIND_DATAA found;
    HANDLE search;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return 1;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        return DeleteFileA(path) != 0;
    }
    snprintf(pattern, sizeof pattern, "%s\\*", path);
    search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            char child[MAX_PATH * 2];
            if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) {
                continue;
            }
            snprintf(child, sizeof child, "%s\\%s", path, found.cFileName);
            DeleteTree(child);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryA(path) != 0;
}

/* Ends every process whose program lies in folder: a launcher still showing its box, or a
 * stand-in, after the kit that started them was killed. */
static void EndProcessesIn(const char *folder) {
    PROCESSENTRY32 entry;
    size_t length = strlen(folder);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        char image[MAX_PATH * 2];
        DWORD size = sizeof image;
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                        entry.th32ProcessID);
        if (!process) {
            continue;
        }
        if (QueryFullProcessImageNameA(process, 0, image, &size) &&
            _strnicmp(image, folder, length) == 0 && image[length] == '\\') {
            TerminateProcess(process, 99);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
}

int RemoveTree(const char *path) {
    EndProcessesIn(path);
    return DeleteTree(path);
}

/* Whether a file made in folder can be seen through name (a drive root or a UNC folder). */
static int Reaches(const char *name, const char *folder) {
    char made[MAX_PATH * 2], seen[MAX_PATH * 2];
    HANDLE file;
    int ok;
    snprintf(made, sizeof made, "%s\\kit-probe.txt", folder);
    snprintf(seen, sizeof seen, "%s%skit-probe.txt", name,
             name[strlen(name) - 1] == '\\' ? "" : "\\");
    file = CreateFileA(made, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    CloseHandle(file);
    ok = GetFileAttributesA(seen) != INVALID_FILE_ATTRIBUTES;
    DeleteFileA(made);
    return ok;
}

/* Whether a drive letter names nothing at all in this logon session. */
static int LetterIsFree(char letter) {
    char device[3] = {letter, ':', 0}, target[MAX_PATH];
    return !(GetLogicalDrives() & (1u << (letter - 'A'))) &&
           QueryDosDeviceA(device, target, sizeof target) == 0;
}

static char FolderFor[2][MAX_PATH];

/* Two free letters mapped to folders of the root, and a third free one left unmapped. */
static void MapDrives(void) {
    char letters[3];
    int found = 0, i;
    char letter;
    DWORD error = 0;
    for (letter = 'Z'; letter >= 'D' && found < 3; letter--) {
        if (LetterIsFree(letter)) {
            letters[found++] = letter;
        }
    }
    if (found < 3) {
        snprintf(TheWorld.drivesWhy, sizeof TheWorld.drivesWhy,
                 "fewer than three free drive letters between D: and Z:");
        return;
    }
    for (i = 0; i < 2; i++) {
        char device[3] = {letters[i], ':', 0}, root[4] = {letters[i], ':', '\\', 0};
        snprintf(FolderFor[i], sizeof FolderFor[i], "%s\\drive_%c", TheWorld.root,
                 letters[i] | 0x20);
        CreateDirectoryA(FolderFor[i], NULL);
        if (!DefineDosDeviceA(0, device, FolderFor[i])) {
            error = GetLastError();
            snprintf(TheWorld.drivesWhy, sizeof TheWorld.drivesWhy,
                     "DefineDosDevice cannot map %s (error %lu)", device, error);
        } else if (!Reaches(root, FolderFor[i])) {
            snprintf(TheWorld.drivesWhy, sizeof TheWorld.drivesWhy,
                     "DefineDosDevice maps %s, but the folder cannot be reached through it "
                     "(give prepared letters with --drives)",
                     device);
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device,
                             FolderFor[i]);
        } else {
            TheWorld.drives[i] = letters[i];
            continue;
        }
        /* Take back the first letter when the second fails. */
        if (i == 1) {
            char first[3] = {letters[0], ':', 0};
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, first,
                             FolderFor[0]);
        }
        TheWorld.drives[0] = TheWorld.drives[1] = 0;
        return;
    }
    TheWorld.drivesDefined = 1;
    TheWorld.missing = letters[2];
}

/* Letters the caller prepared, "DE" or "D:E:": mapped to empty folders the kit may write into. */
static int UseGivenDrives(const char *given, char *why, size_t capacity) {
    char letters[2];
    int found = 0;
    char letter;
    for (; *given && found < 2; given++) {
        char c = (char)(*given & ~0x20);
        if (c >= 'A' && c <= 'Z') {
            char root[4] = {c, ':', '\\', 0};
            if (GetFileAttributesA(root) == INVALID_FILE_ATTRIBUTES) {
                snprintf(why, capacity, "--drives: %c: cannot be reached", c);
                return 0;
            }
            letters[found++] = c;
        }
    }
    if (found < 2) {
        snprintf(why, capacity, "--drives needs two drive letters, such as --drives DE");
        return 0;
    }
    TheWorld.drives[0] = letters[0];
    TheWorld.drives[1] = letters[1];
    for (letter = 'Z'; letter >= 'D'; letter--) {
        if (LetterIsFree(letter)) {
            TheWorld.missing = letter;
            break;
        }
    }
    if (!TheWorld.missing) {
        /* Shown only for the scenario that needs a letter naming no drive. */
        snprintf(TheWorld.drivesWhy, sizeof TheWorld.drivesWhy,
                 "no free drive letter between D: and Z:");
    }
    return 1;
}

/* A UNC folder: the one given, or the root's own folder through the administrative share of its
 * drive, \\localhost\C$\... */
static void FindUnc(const char *given) {
    char folder[MAX_PATH];
    if (given) {
        if (GetFileAttributesA(given) == INVALID_FILE_ATTRIBUTES) {
            snprintf(TheWorld.uncWhy, sizeof TheWorld.uncWhy, "--unc: %s cannot be reached", given);
            return;
        }
        snprintf(TheWorld.unc, sizeof TheWorld.unc, "%s", given);
        return;
    }
    snprintf(folder, sizeof folder, "%s\\unc", TheWorld.root);
    CreateDirectoryA(folder, NULL);
    snprintf(TheWorld.unc, sizeof TheWorld.unc, "\\\\localhost\\%c$%s\\unc", TheWorld.root[0],
             TheWorld.root + 2);
    if (!Reaches(TheWorld.unc, folder)) {
        snprintf(TheWorld.uncWhy, sizeof TheWorld.uncWhy,
                 "the administrative share %.*s is not reachable (error %lu)",
                 (int)(strchr(TheWorld.unc + 12, '\\') - TheWorld.unc), TheWorld.unc,
                 GetLastError());
        TheWorld.unc[0] = '\0';
    }
}

/* A start folder of two-byte characters of code page 932 (U+3041, 0x82 0x9F) below the root,
 * under MAX_PATH in characters but over 261 bytes, in parts of at most 50 characters (a Unix
 * file name, under Wine, holds at most 255 bytes). */
static void MakeWideStart(void) {
    size_t length;
    if (TheWorld.codePage != 932) {
        snprintf(TheWorld.wideWhy, sizeof TheWorld.wideWhy, "needs the ANSI code page 932");
        return;
    }
    snprintf(TheWorld.wideStart, sizeof TheWorld.wideStart, "%s\\wide", TheWorld.root);
    length = strlen(TheWorld.wideStart); /* characters and bytes alike, so far */
    /* Characters up to 240, while bytes (one more a two-byte character) pass 261. */
    {
        size_t characters = length, bytes = length;
        while (characters + 1 + 50 <= 240) {
            int j;
            TheWorld.wideStart[bytes++] = '\\';
            for (j = 0; j < 50; j++) {
                TheWorld.wideStart[bytes++] = '\x82';
                TheWorld.wideStart[bytes++] = '\x9F';
            }
            characters += 51;
            TheWorld.wideStart[bytes] = '\0';
        }
        if (bytes <= 261) {
            snprintf(TheWorld.wideWhy, sizeof TheWorld.wideWhy,
                     "the root folder %s is too long to build such a start folder under it",
                     TheWorld.root);
            TheWorld.wideStart[0] = '\0';
        }
    }
}

int SetUpWorld(const char *givenDrives, const char *givenUnc, char *why, size_t capacity) {
    char temp[MAX_PATH], name[MAX_PATH];
    TheWorld.codePage = GetACP();
#ifdef _WIN64
    TheWorld.windows64 = 1;
#else
    {
        BOOL wow64 = FALSE; /* a 32-bit process on 64-bit Windows */
        TheWorld.windows64 = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    }
#endif
    if (!GetTempPathA(sizeof temp, temp) || !GetLongPathNameA(temp, temp, sizeof temp)) {
        snprintf(why, capacity, "cannot find the folder for temporary files (error %lu)",
                 GetLastError());
        return 0;
    }
    snprintf(name, sizeof name, "%slaunch-kit-%lu", temp, GetCurrentProcessId());
    if (!CreateDirectoryA(name, NULL)) {
        snprintf(why, capacity, "cannot make the folder %s (error %lu)", name, GetLastError());
        return 0;
    }
    snprintf(TheWorld.root, sizeof TheWorld.root, "%s", name);
    if (TheWorld.root[1] != ':') {
        snprintf(why, capacity, "the folder for temporary files %s is not on a drive", temp);
        return 0;
    }
    if (givenDrives) {
        if (!UseGivenDrives(givenDrives, why, capacity)) {
            return 0;
        }
    } else {
        MapDrives();
    }
    FindUnc(givenUnc);
    MakeWideStart();
    return 1;
}

void TearDownWorld(void) {
    int i;
    if (TheWorld.drivesDefined) {
        for (i = 0; i < 2; i++) {
            char device[3] = {TheWorld.drives[i], ':', 0};
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device,
                             FolderFor[i]);
        }
        TheWorld.drivesDefined = 0;
    }
    if (TheWorld.root[0]) {
        RemoveTree(TheWorld.root);
        TheWorld.root[0] = '\0';
    }
}

static FILE *Leftovers;

static void ListTree(const char *path) {
    fprintf(Leftovers, "tree %s\n", path);
}

int WriteLeftovers(const char *path) {
    int i;
    Leftovers = fopen(path, "w");
    if (!Leftovers) {
        return 0;
    }
    /* In the order of their removal: what lies on the letters, the letters, the root. */
    ListScenarioFiles(ListTree);
    for (i = 0; TheWorld.drivesDefined && i < 2; i++) {
        fprintf(Leftovers, "define %c: %s\n", TheWorld.drives[i], FolderFor[i]);
    }
    fprintf(Leftovers, "tree %s\n", TheWorld.root);
    i = fclose(Leftovers) == 0;
    Leftovers = NULL;
    return i;
}

void RemoveLeftovers(const char *path) {
    char line[MAX_PATH * 3];
    FILE *in = fopen(path, "r");
    if (!in) {
        return;
    }
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (strncmp(line, "tree ", 5) == 0) {
            RemoveTree(line + 5);
        } else if (strncmp(line, "define ", 7) == 0 && strlen(line) > 11) {
            char device[3] = {line[7], ':', 0};
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device, line + 11);
        }
    }
    fclose(in);
    DeleteFileA(path);
}

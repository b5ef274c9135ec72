/*
 * The LAUNCH.EXE test kit: every end-to-end scenario of the launcher, run on this machine.
 *
 *   kit.exe [--launcher PATH] [--only GROUP|GROUP/NAME] [--drives XY] [--unc \\SERVER\SHARE]
 *   kit.exe --restore | --dump-registry | --help
 *
 * Run from an elevated command prompt, with no argument it tests the LAUNCH.EXE beside it in
 * every scenario this machine can run. It prints a line a scenario and a closing
 * "N passed, N failed, N skipped", writes kit-report.txt beside itself, and exits 0 only when
 * nothing failed. The product's registry keys are saved first and restored at the end, also on
 * Ctrl+C, Ctrl+Break or a crash; a run killed outright leaves them saved beside the kit for
 * --restore. Exit codes: 0 nothing failed, 1 a scenario failed, 2 refused, 3 interrupted.
 */
#include "kit.h"
#include "backup.h"
#include "wine_helpers.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifndef KIT_VERSION
#define KIT_VERSION "unknown"
#endif

static const char Usage[] =
    "Usage: kit.exe [options]   (from an elevated command prompt)\n"
    "  With no option, tests the LAUNCH.EXE beside kit.exe in every scenario this machine can\n"
    "  run, writes kit-report.txt beside kit.exe and restores the registry as it was.\n"
    "  --launcher PATH      test this LAUNCH.EXE instead (a signed release, for instance)\n"
    "  --only NAME          run one group (decision, tail, codepage, registry, folders) or one\n"
    "                       scenario, GROUP/NAME\n"
    "  --drives XY          use the drive letters X: and Y:, already mapped to empty folders the\n"
    "                       kit may write into, instead of mapping free ones itself\n"
    "  --unc \\\\S\\SHARE\\DIR  use this UNC folder, which the kit may write into, instead of\n"
    "                       \\\\localhost\\C$\n"
    "  --screenshot FILE    where to save a picture of the first error box (BMP)\n"
    "  --restore            put back the product's registry keys saved by a run that was killed\n"
    "  --dump-registry      print the product's registry keys, both views, byte for byte\n"
    "  --test-crash-after N crash on purpose after N scenarios (to test the kit itself)\n";

static FILE *Report;
static char KitFolder[MAX_PATH * 2];
static char BackupPath[MAX_PATH * 2];
static char LeftoversPath[MAX_PATH * 2];
static volatile LONG Interrupted;
static HANDLE CleanedUp;
static volatile LONG Saved; /* the registry was saved and is not yet restored */

static void Write(FILE *out, const char *format, va_list arguments) {
    vfprintf(out, format, arguments);
    fputc('\n', out);
    fflush(out);
}

void Say(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Write(stdout, format, arguments);
    va_end(arguments);
    if (Report) {
        va_start(arguments, format);
        Write(Report, format, arguments);
        va_end(arguments);
    }
}

void Note(const char *format, ...) {
    va_list arguments;
    if (!Report) {
        return;
    }
    va_start(arguments, format);
    Write(Report, format, arguments);
    va_end(arguments);
}

static int Stop(void) {
    return Interrupted != 0;
}

/* Puts the registry back and removes everything the kit made. Safe to call more than once. */
static int CleanUp(void) {
    int restored = 1;
    char why[512];
    if (InterlockedExchange(&Saved, 0)) {
        restored = RestoreProduct(BackupPath, why, sizeof why);
        if (restored) {
            Say("The product's registry keys are restored as they were.");
        } else {
            Say("CANNOT RESTORE the product's registry keys: %s.", why);
            Say("Run kit.exe --restore from an elevated command prompt.");
        }
    }
    RemoveScenarioFiles();
    TearDownWorld();
    DeleteFileA(LeftoversPath);
    return restored;
}

/* Ctrl+C, Ctrl+Break or a closing console: the run stops at its next step and cleans up; this
 * waits for that, so that the process does not end first. */
static BOOL WINAPI OnConsoleControl(DWORD event) {
    (void)event;
    InterlockedExchange(&Interrupted, 1);
    WaitForSingleObject(CleanedUp, 60000);
    return TRUE;
}

/* A crash of the kit itself: the registry is put back before the process ends. */
static LONG WINAPI OnCrash(EXCEPTION_POINTERS *exception) {
    printf("The kit crashed (exception 0x%08lX); restoring the registry.\n",
           (unsigned long)exception->ExceptionRecord->ExceptionCode);
    fflush(stdout);
    CleanUp();
    return EXCEPTION_EXECUTE_HANDLER;
}

static int Refuse(const char *format, ...) {
    va_list arguments;
    fputs("kit: ", stdout);
    va_start(arguments, format);
    Write(stdout, format, arguments);
    va_end(arguments);
    return 2;
}

static void BesideKit(char *out, size_t capacity, const char *name) {
    snprintf(out, capacity, "%s\\%s", KitFolder, name);
}

int main(int argc, char **argv) {
    const char *launcher = NULL, *only = NULL, *drives = NULL, *unc = NULL, *screenshot = NULL;
    int restore = 0, dump = 0, crashAfter = -1, i, selected = 0, restored;
    char reportPath[MAX_PATH * 2], defaultShot[MAX_PATH * 2], why[512];
    const char *problem;
    Tally tally = {0, 0, 0};
    time_t now = time(NULL);

    GetModuleFileNameA(NULL, KitFolder, sizeof KitFolder);
    *strrchr(KitFolder, '\\') = '\0';
    BesideKit(BackupPath, sizeof BackupPath, "kit-registry-backup.txt");
    BesideKit(LeftoversPath, sizeof LeftoversPath, "kit-leftovers.txt");
    for (i = 1; i < argc; i++) {
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (strcmp(argv[i], "--restore") == 0) {
            restore = 1;
        } else if (strcmp(argv[i], "--dump-registry") == 0) {
            dump = 1;
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "/?") == 0) {
            fputs(Usage, stdout);
            return 0;
        } else if (value && strcmp(argv[i], "--launcher") == 0) {
            launcher = argv[++i];
        } else if (value && strcmp(argv[i], "--only") == 0) {
            only = argv[++i];
        } else if (value && strcmp(argv[i], "--drives") == 0) {
            drives = argv[++i];
        } else if (value && strcmp(argv[i], "--unc") == 0) {
            unc = argv[++i];
        } else if (value && strcmp(argv[i], "--screenshot") == 0) {
            screenshot = argv[++i];
        } else if (value && strcmp(argv[i], "--test-crash-after") == 0) {
            crashAfter = atoi(argv[++i]);
        } else {
            return Refuse("unknown or incomplete option %s (kit.exe --help)", argv[i]);
        }
    }

    if (dump) {
        char *text = SerializeProduct();
        if (!text) {
            return Refuse("the product's registry keys cannot be read");
        }
        fputs(text, stdout);
        free(text);
        return 0;
    }
    if (!RunsAsAdministrator()) {
        return Refuse("needs administrator rights: run it from an elevated command prompt "
                      "(Run as administrator)");
    }
    if (restore) {
        /* What the killed run left on the machine: its folders and drive letters. */
        RemoveLeftovers(LeftoversPath);
        if (GetFileAttributesA(BackupPath) == INVALID_FILE_ATTRIBUTES) {
            printf("Nothing to restore: no saved copy at %s.\n", BackupPath);
            return 0;
        }
        if (!RestoreProduct(BackupPath, why, sizeof why)) {
            printf("CANNOT RESTORE: %s.\n", why);
            return 1;
        }
        printf("The product's registry keys are restored from %s.\n", BackupPath);
        return 0;
    }
    if (GetFileAttributesA(BackupPath) != INVALID_FILE_ATTRIBUTES) {
        return Refuse("a run that was killed left the product's registry keys saved in %s: "
                      "run kit.exe --restore first",
                      BackupPath);
    }
    if (launcher) {
        snprintf(TheWorld.launcher, sizeof TheWorld.launcher, "%s", launcher);
    } else {
        BesideKit(TheWorld.launcher, sizeof TheWorld.launcher, "LAUNCH.EXE");
    }
    if ((problem = ImageProblem(TheWorld.launcher)) != NULL) {
        return Refuse("%s %s: it must be a PE32 or PE32+ Windows GUI program", TheWorld.launcher,
                      problem);
    }
    BesideKit(TheWorld.standin, sizeof TheWorld.standin, "standin.exe");
    if (GetFileAttributesA(TheWorld.standin) == INVALID_FILE_ATTRIBUTES) {
        return Refuse("standin.exe is missing beside kit.exe; keep the kit's folder whole");
    }
    BesideKit(reportPath, sizeof reportPath, "kit-report.txt");
    Report = fopen(reportPath, "w");
    if (!Report) {
        return Refuse("cannot write %s: copy the kit's folder to a place you may write to",
                      reportPath);
    }

    /* From here on the machine changes: first the product's keys are saved. */
    CleanedUp = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (!SaveProduct(BackupPath)) {
        fclose(Report);
        return Refuse("cannot save the product's registry keys to %s (error %lu)", BackupPath,
                      GetLastError());
    }
    InterlockedExchange(&Saved, 1);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    SetUnhandledExceptionFilter(OnCrash);
    SetStopFlag(&Interrupted);

    {
        char when[64];
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", localtime(&now));
        Note("LAUNCH.EXE test kit %s, run on %s (local time)", KIT_VERSION, when);
    }
    if (!SetUpWorld(drives, unc, why, sizeof why)) {
        Say("kit: %s", why);
        CleanUp();
        return 2;
    }
    DescribeMachine();
    Note("%s", "");
    {
        char record[MAX_PATH * 2];
        snprintf(record, sizeof record, "%s\\record.txt", TheWorld.root);
        SetHelperFiles(TheWorld.standin, record);
    }
    if (!screenshot) {
        BesideKit(defaultShot, sizeof defaultShot, "kit-box.bmp");
        screenshot = defaultShot;
    }
    DeleteFileA(screenshot);
    Say("Testing %s", TheWorld.launcher);
    if (!WriteLeftovers(LeftoversPath)) {
        Say("kit: cannot write %s (error %lu)", LeftoversPath, GetLastError());
        CleanUp();
        return 2;
    }
    if (!PrepareScenarios()) {
        tally.failed++;
        selected = 1;
    } else if (crashAfter >= 0) {
        /* For testing the kit itself: N scenarios, then a crash before the clean-up. */
        for (i = 0; i < crashAfter; i++) {
            RunScenarios("decision/main program", screenshot, &tally, Stop);
        }
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, NULL);
    } else {
        selected = RunScenarios(only, screenshot, &tally, Stop);
    }
    if (Interrupted) {
        Say("Interrupted: cleaning up.");
    }
    restored = CleanUp();
    if (selected == 0) {
        Say("no scenario is named %s", only);
        tally.failed++;
    }
    Say("%d passed, %d failed, %d skipped", tally.passed, tally.failed, tally.skipped);
    Note("%s", "");
    Note("When a scenario fails, send this file back with the LAUNCH.EXE named above.");
    fclose(Report);
    Report = NULL;
    printf("Report: %s\n", reportPath);
    fflush(stdout);
    if (Interrupted) {
        SetEvent(CleanedUp);
        ExitProcess(3);
    }
    return !restored ? 1 : tally.failed ? 1 : 0;
}

/*
 * The LAUNCH.EXE test kit: the end-to-end scenarios of the launcher as one program that a person
 * runs on their own Windows machine, and that the Wine runs use in the same way.
 * Test kit only: built with mingw-w64 and its C runtime, never part of LAUNCH.EXE.
 */
#ifndef LAUNCH_KIT_H
#define LAUNCH_KIT_H

#include <windows.h>

#include <stdio.h>

/* What the kit set up for the run, filled in at run time; the scenario table names it by
 * placeholders (see scenarios.c). A part that could not be set up has its reason instead. */
typedef struct {
    char root[MAX_PATH];          /* a folder of its own under %TEMP%: %R */
    char launcher[MAX_PATH * 2];  /* the LAUNCH.EXE tested, as given */
    char standin[MAX_PATH * 2];   /* the stand-in beside the kit */
    char drives[2];               /* two drive letters mapped to folders of the root: %E, %D */
    char missing;                 /* a letter that names no drive: %Q */
    int drivesDefined;            /* 1 when the kit defined the letters and removes them */
    char drivesWhy[256];          /* why the drive scenarios are skipped, or "" */
    char unc[MAX_PATH];           /* a UNC folder the kit may write into: %U */
    char uncWhy[256];             /* why the UNC scenarios are skipped, or "" */
    char wideStart[MAX_PATH * 2]; /* a start folder longer than 261 bytes, for code page 932 */
    char wideWhy[256];
    int windows64; /* 64-bit Windows: two registry views */
    UINT codePage; /* the ANSI code page */
} World;

extern World TheWorld;

/* A line on the console and in the report; a line in the report only. */
void Say(const char *format, ...);
void Note(const char *format, ...);

/* world.c: the root folder, the drive letters and the UNC folder, and their removal. */
int SetUpWorld(const char *givenDrives, const char *givenUnc, char *why, size_t capacity);
void TearDownWorld(void);
int DeleteTree(const char *path);
/* The same, after ending every process whose program lies in the tree (a launcher still showing
 * its box, a stand-in still running, when a run was cut short). */
int RemoveTree(const char *path);
/* The file that lists what a run leaves on the machine until its end (the root, the drive letters
 * and what lies on them), so that --restore can remove it after a run that was killed. */
int WriteLeftovers(const char *path);
void RemoveLeftovers(const char *path);

/* system.c: what the report tells of the machine, and the checks before a run. */
const char *ImageProblem(const char *path); /* NULL for a PE32 or PE32+ GUI image */
int RunsAsAdministrator(void);
void DescribeMachine(void);
int FileSha256(const char *path, char hex[65]);

/* scenarios.c */
typedef struct {
    int passed, failed, skipped;
} Tally;
/* Places the stand-ins every scenario may use. 1 on success. */
int PrepareScenarios(void);
/* Runs every scenario, or those of one group or the one named "GROUP/NAME"; stops early when
 * stop() says so. Returns how many were selected. */
int RunScenarios(const char *only, const char *screenshot, Tally *tally, int (*stop)(void));
/* What PrepareScenarios puts on the drive letters and the UNC folder, and its removal. */
void ListScenarioFiles(void (*each)(const char *path));
void RemoveScenarioFiles(void);

#endif

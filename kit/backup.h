/*
 * The product's registry keys, saved and restored byte for byte: the company key
 * HKLM\SOFTWARE\Talvox with every subkey and value, in both registry views.
 * Test kit only: never part of LAUNCH.EXE.
 */
#ifndef LAUNCH_KIT_BACKUP_H
#define LAUNCH_KIT_BACKUP_H

#include <windows.h>

/*
 * The company key of both views as text, one line a key or value, names and bytes in hex, in a
 * buffer the caller frees: what Save writes and Restore brings back, and what two moments of the
 * registry are compared by. NULL when a key cannot be read.
 */
char *SerializeProduct(void);

/* Writes the text to path, through a temporary file beside it. 1 on success. */
int SaveProduct(const char *path);

/*
 * Makes the company key of both views what the file at path says (deleting what is there), reads
 * it back, and deletes the file only when the two agree. 1 when the registry is restored.
 */
int RestoreProduct(const char *path, char *why, size_t capacity);

#endif

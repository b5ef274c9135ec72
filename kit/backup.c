/* The product's registry keys, saved and restored byte for byte; see backup.h. */
#include "backup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The views by name: on 64-bit Windows the 32-bit one is the 64-bit view's Wow6432Node. */
static const struct {
    /* The name is the view field of every saved line, and ViewFlag maps it back to the flag;
       neither flag is 0, so ViewFlag's 0 marks an unknown name. */
    const char *name;
    REGSAM flag;
} Views[] = {{"32", KEY_WOW64_32KEY}, {"64", KEY_WOW64_64KEY}};

/* A wide literal, so that it joins L"SOFTWARE\\" by literal concatenation into the company key's
   path. */
#define COMPANY L"Talvox"

/* A growing text buffer: text stays NUL-terminated after each successful Put, and failed, once
   set, makes SerializeProduct discard the whole result. */
typedef struct {
    char *text;
    size_t used, capacity;
    int failed;
} Text;

static void Put(Text *t, const char *piece, size_t length) {
    /* The +1 keeps room for the terminator; capacity 0 and a 4-byte piece give (0+4+1)*2 = 10
       bytes. When realloc fails, the old text is kept and the piece is dropped. */
    if (t->used + length + 1 > t->capacity) {
        size_t capacity = (t->capacity + length + 1) * 2;
        char *grown = realloc(t->text, capacity);
        if (!grown) {
            t->failed = 1;
            return;
        }
        t->text = grown;
        t->capacity = capacity;
    }
    memcpy(t->text + t->used, piece, length);
    t->used += length;
    t->text[t->used] = '\0';
}

static void PutText(Text *t, const char *text) {
    Put(t, text, strlen(text));
}

/* Bytes as hex, or "-" for none. */
static void PutHex(Text *t, const void *bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    const unsigned char *b = bytes;
    size_t i;
    /* "-" keeps the field from being empty, so that ApplyLine's split on blanks still finds every
       field of the line. */
    if (size == 0) {
        PutText(t, "-");
    }
    for (i = 0; i < size; i++) {
        char pair[2] = {digits[b[i] >> 4], digits[b[i] & 15]};
        Put(t, pair, 2);
    }
}

/* A key path below SOFTWARE, as UTF-16 bytes without the terminator. */
static void PutPath(Text *t, const WCHAR *path) {
    /* Only the bytes are written; Unhex appends two zero bytes when reading, which terminates the
       UTF-16 path again. */
    PutHex(t, path, wcslen(path) * sizeof(WCHAR));
}

/* Writes a "key" line for this key, even one with no values, so that RestoreProduct creates empty
   keys too. Then it writes one "value" line for each value, and then recurses depth-first into
   each subkey, so a parent's lines always come before its children's. */
static void SerializeKey(Text *t, const char *view, REGSAM flag, const WCHAR *path) {
    HKEY key;
    DWORD subkeys, longestSubkey, values, longestName, longestData, i;
    WCHAR *name;
    BYTE *data;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | flag, &key) != ERROR_SUCCESS) {
        t->failed = 1;
        return;
    }
    if (RegQueryInfoKeyW(key, NULL, NULL, NULL, &subkeys, &longestSubkey, NULL, &values,
                         &longestName, &longestData, NULL, NULL) != ERROR_SUCCESS) {
        RegCloseKey(key);
        t->failed = 1;
        return;
    }
    PutText(t, "key ");
    PutText(t, view);
    PutText(t, " ");
    /* The path always starts with "SOFTWARE\\" (9 characters): the root call passes it, and each
       child extends its parent's path. */
    PutPath(t, path + wcslen(L"SOFTWARE\\"));
    PutText(t, "\n");
    /* One name buffer serves both value names and subkey names, so it is sized for the longer of
       the two plus a terminator. The data buffer gets +1, so malloc is never asked for 0 bytes. */
    name = malloc((longestName + longestSubkey + 2) * sizeof(WCHAR));
    data = malloc(longestData + 1);
    for (i = 0; name && data && i < values; i++) {
        /* nameLength is in characters, terminator included, and size is in bytes; on return
           nameLength no longer counts the terminator. */
        DWORD nameLength = longestName + 1, size = longestData, type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, NULL, &type, data, &size) != ERROR_SUCCESS) {
            t->failed = 1;
            break;
        }
        char line[64];
        PutText(t, "value ");
        PutText(t, view);
        PutText(t, " ");
        PutPath(t, path + wcslen(L"SOFTWARE\\"));
        PutText(t, " ");
        PutHex(t, name, nameLength * sizeof(WCHAR));
        snprintf(line, sizeof line, " %lu ", (unsigned long)type);
        PutText(t, line);
        PutHex(t, data, size);
        PutText(t, "\n");
    }
    /* Subkeys are skipped once a value could not be read. For the child "SOFTWARE\\Talvox" plus
       "App", length is 15 + 1 + 3 + 1 = 20 characters. */
    for (i = 0; name && data && i < subkeys && !t->failed; i++) {
        DWORD nameLength = longestSubkey + 1;
        size_t length;
        WCHAR *child;
        if (RegEnumKeyExW(key, i, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            t->failed = 1;
            break;
        }
        length = wcslen(path) + 1 + nameLength + 1;
        child = malloc(length * sizeof(WCHAR));
        if (!child) {
            t->failed = 1;
            break;
        }
        swprintf(child, length, L"%ls\\%ls", path, name);
        SerializeKey(t, view, flag, child);
        free(child);
    }
    if (!name || !data) {
        t->failed = 1;
    }
    free(name);
    free(data);
    RegCloseKey(key);
}

char *SerializeProduct(void) {
    Text t = {NULL, 0, 0, 0};
    size_t i;
    /* Allocates the buffer up front, so a successful result is never NULL. */
    PutText(&t, "");
    for (i = 0; i < sizeof Views / sizeof Views[0]; i++) {
        HKEY key;
        /* The first open tells a missing company key, recorded as an "absent" line for that view,
           from any other failure, which makes the whole result NULL. */
        LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\" COMPANY, 0,
                                    KEY_READ | Views[i].flag, &key);
        if (status == ERROR_FILE_NOT_FOUND) {
            PutText(&t, "absent ");
            PutText(&t, Views[i].name);
            PutText(&t, "\n");
            continue;
        }
        if (status != ERROR_SUCCESS) {
            t.failed = 1;
            break;
        }
        RegCloseKey(key);
        SerializeKey(&t, Views[i].name, Views[i].flag, L"SOFTWARE\\" COMPANY);
    }
    if (t.failed) {
        free(t.text);
        return NULL;
    }
    return t.text;
}

int SaveProduct(const char *path) {
    char temporary[MAX_PATH * 2];
    char *text = SerializeProduct();
    FILE *out;
    int ok;
    if (!text) {
        return 0;
    }
    /* The text goes to path plus ".new" first. Only when the text was written and closed without
       error does MoveFileEx replace path; otherwise the temporary file is deleted and any earlier
       file at path is left as it was. */
    snprintf(temporary, sizeof temporary, "%s.new", path);
    out = fopen(temporary, "wb");
    ok = out && fwrite(text, 1, strlen(text), out) == strlen(text);
    if (out) {
        /* fclose is counted as well, since buffered write errors can show only when the file is
           closed. */
        ok = fclose(out) == 0 && ok;
    }
    free(text);
    ok = ok && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileA(temporary);
    }
    return ok;
}

static int HexDigit(char c) {
    /* Only lowercase digits are accepted, which is what PutHex writes. */
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* Decodes a hex field ("-" for none) into a buffer the caller frees, with two zero bytes after
 * the decoded ones, so that a UTF-16 name is terminated. */
static BYTE *Unhex(const char *field, size_t *size) {
    /* An odd length fails. "4100" gives 2 bytes plus 2 zero bytes, the terminated string L"A". */
    size_t length = strcmp(field, "-") == 0 ? 0 : strlen(field), i;
    BYTE *bytes;
    if (length % 2) {
        return NULL;
    }
    bytes = calloc(length / 2 + 2, 1);
    for (i = 0; bytes && i < length; i += 2) {
        int high = HexDigit(field[i]), low = HexDigit(field[i + 1]);
        if (high < 0 || low < 0) {
            free(bytes);
            return NULL;
        }
        bytes[i / 2] = (BYTE)(high * 16 + low);
    }
    *size = length / 2;
    return bytes;
}

static REGSAM ViewFlag(const char *name) {
    size_t i;
    for (i = 0; i < sizeof Views / sizeof Views[0]; i++) {
        if (strcmp(name, Views[i].name) == 0) {
            return Views[i].flag;
        }
    }
    return 0;
}

/* Removes the company key from one view, with everything below it. */
static int DeleteCompany(REGSAM flag) {
    HKEY software;
    LONG status;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | flag, &software) !=
        ERROR_SUCCESS) {
        return 0;
    }
    RegDeleteTreeW(software, COMPANY);
    status = RegDeleteKeyExW(software, COMPANY, flag, 0);
    RegCloseKey(software);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

/* Applies one line of the saved text. */
static int ApplyLine(char *line) {
    /* The line is split on blanks into at most six fields, and strtok writes into the line. An
       empty line counts as applied. */
    char *fields[6] = {0};
    int count = 0;
    char *token = strtok(line, " ");
    while (token && count < 6) {
        fields[count++] = token;
        token = strtok(NULL, " ");
    }
    if (count == 0) {
        return 1;
    }
    /* An absent view needs nothing further, because DeleteCompany has already removed it; only the
       view name is checked. */
    if (strcmp(fields[0], "absent") == 0 && count == 2) {
        return ViewFlag(fields[1]) != 0;
    }
    if ((strcmp(fields[0], "key") == 0 && count == 3) ||
        (strcmp(fields[0], "value") == 0 && count == 6)) {
        REGSAM flag = ViewFlag(fields[1]);
        size_t pathSize, nameSize = 0, dataSize = 0;
        BYTE *relative = Unhex(fields[2], &pathSize);
        BYTE *name = count == 6 ? Unhex(fields[3], &nameSize) : NULL;
        BYTE *data = count == 6 ? Unhex(fields[5], &dataSize) : NULL;
        WCHAR path[1024];
        HKEY key = NULL;
        int ok = flag && relative && (count == 3 || (name && data));
        if (ok) {
            swprintf(path, sizeof path / sizeof path[0], L"SOFTWARE\\%ls", (WCHAR *)relative);
            /* RegCreateKeyExW opens an existing key or creates a new one, so "key" lines create
               empty keys and "value" lines reopen keys that already exist. */
            ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, KEY_ALL_ACCESS | flag, NULL,
                                 &key, NULL) == ERROR_SUCCESS;
        }
        if (ok && count == 6) {
            /* The type is read back as the decimal number that SerializeKey wrote with %lu. */
            ok = RegSetValueExW(key, (WCHAR *)name, 0, strtoul(fields[4], NULL, 10), data,
                                (DWORD)dataSize) == ERROR_SUCCESS;
        }
        if (key) {
            RegCloseKey(key);
        }
        free(relative);
        free(name);
        free(data);
        return ok;
    }
    return 0;
}

int RestoreProduct(const char *path, char *why, size_t capacity) {
    FILE *in = fopen(path, "rb");
    char *saved, *copy, *line, *now;
    long size;
    size_t i;
    int ok = 1;
    if (!in) {
        snprintf(why, capacity, "cannot read %s", path);
        return 0;
    }
    fseek(in, 0, SEEK_END);
    size = ftell(in);
    fseek(in, 0, SEEK_SET);
    /* saved is kept whole for the final comparison, while copy is cut into lines in place; the
       extra zero byte terminates both. */
    saved = calloc((size_t)size + 1, 1);
    copy = calloc((size_t)size + 1, 1);
    if (!saved || !copy || fread(saved, 1, (size_t)size, in) != (size_t)size) {
        fclose(in);
        free(saved);
        free(copy);
        snprintf(why, capacity, "cannot read %s", path);
        return 0;
    }
    fclose(in);
    memcpy(copy, saved, (size_t)size);
    for (i = 0; i < sizeof Views / sizeof Views[0]; i++) {
        /* DeleteCompany comes first in the expression, so both views are cleared even after one of
           them fails. */
        ok = DeleteCompany(Views[i].flag) && ok;
    }
    /* Stops at the first line that fails. A last line without '\n' is still applied, and a
       trailing '\n' leaves an empty string that ends the loop. */
    for (line = copy; ok && line && *line;) {
        char *end = strchr(line, '\n');
        if (end) {
            *end = '\0';
        }
        ok = ApplyLine(line);
        line = end ? end + 1 : NULL;
    }
    now = ok ? SerializeProduct() : NULL;
    /* The file is deleted only when the registry, serialized again, matches the file's text byte
       for byte; otherwise the file is kept and why is filled in. */
    ok = now && strcmp(now, saved) == 0;
    if (ok) {
        DeleteFileA(path);
    } else {
        snprintf(why, capacity,
                 "the registry does not match %s after restoring it; the file is kept", path);
    }
    free(now);
    free(saved);
    free(copy);
    return ok;
}

/*
 * What the report tells of the machine, and the checks before a run: administrator rights and
 * the image of the LAUNCH.EXE to test.
 */
#include "kit.h"

#include <string.h>
#include <wincrypt.h>

const char *ImageProblem(const char *path) {
    static char why[256];
    unsigned char header[4096];
    DWORD read = 0, pe;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    WORD magic, subsystem;
    if (file == INVALID_HANDLE_VALUE) {
        snprintf(why, sizeof why, "cannot be read (error %lu)", GetLastError());
        return why;
    }
    ReadFile(file, header, sizeof header, &read, NULL);
    CloseHandle(file);
    if (read < 64 || header[0] != 'M' || header[1] != 'Z') {
        return "is not a Windows program: it has no MZ header";
    }
    memcpy(&pe, header + 60, 4);
    if (pe > read - 24 - 70 || memcmp(header + pe, "PE\0\0", 4) != 0) {
        return "is not a PE image: no PE signature where its header says";
    }
    memcpy(&magic, header + pe + 24, 2);
    if (magic != 0x10B && magic != 0x20B) {
        snprintf(why, sizeof why, "is neither PE32 nor PE32+ (optional header magic 0x%X)", magic);
        return why;
    }
    /* The subsystem lies at the same offset in PE32 and PE32+ optional headers. */
    memcpy(&subsystem, header + pe + 24 + 68, 2);
    if (subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI) {
        snprintf(why, sizeof why, "is not a GUI program (subsystem %u%s)", subsystem,
                 subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI ? ", a console program" : "");
        return why;
    }
    return NULL;
}

/* A member of the Administrators group with the group in force: under UAC, only an elevated
 * process; an administrator's filtered token holds the group for deny only. */
int RunsAsAdministrator(void) {
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    PSID administrators;
    BOOL member = FALSE;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
        return 0;
    }
    if (!CheckTokenMembership(NULL, administrators, &member)) {
        member = FALSE;
    }
    FreeSid(administrators);
    return member != 0;
}

int FileSha256(const char *path, char hex[65]) {
    HCRYPTPROV provider;
    HCRYPTHASH hash;
    BYTE buffer[65536], digest[32];
    DWORD read, size = sizeof digest, i;
    int ok = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    hex[0] = '\0';
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    if (CryptAcquireContextA(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
            ok = 1;
            while (ok && ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0) {
                ok = CryptHashData(hash, buffer, read, 0);
            }
            ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
            CryptDestroyHash(hash);
        }
        CryptReleaseContext(provider, 0);
    }
    CloseHandle(file);
    for (i = 0; ok && i < 32; i++) {
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return ok;
}

/* A value of HKLM as text, "(none)" when it is not there. */
static const char *MachineValue(const char *key, const char *name) {
    static char text[8][256];
    static int next;
    char *out = text[next++ % 8];
    BYTE data[256];
    DWORD type, size = sizeof data - 2;
    HKEY handle;
    snprintf(out, sizeof text[0], "(none)");
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &handle) !=
        ERROR_SUCCESS) {
        return out;
    }
    memset(data, 0, sizeof data);
    if (RegQueryValueExA(handle, name, NULL, &type, data, &size) == ERROR_SUCCESS) {
        if (type == REG_DWORD) {
            DWORD number;
            memcpy(&number, data, sizeof number);
            snprintf(out, sizeof text[0], "%lu", (unsigned long)number);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            snprintf(out, sizeof text[0], "%s", (char *)data);
        }
    }
    RegCloseKey(handle);
    return out;
}

void DescribeMachine(void) {
    typedef LONG(WINAPI * RtlGetVersionCall)(OSVERSIONINFOEXW *);
    typedef const char *(CDECL * WineVersionCall)(void);
    static const char current[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    static const char policies[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    RtlGetVersionCall rtlGetVersion =
        (RtlGetVersionCall)(void (*)(void))GetProcAddress(ntdll, "RtlGetVersion");
    WineVersionCall wineVersion =
        (WineVersionCall)(void (*)(void))GetProcAddress(ntdll, "wine_get_version");
    OSVERSIONINFOEXW version;
    const char *lua = MachineValue(policies, "EnableLUA");
    const char *detection = MachineValue(policies, "EnableInstallerDetection");
    char sha[65];

    memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    /* RtlGetVersion tells the version as it is: GetVersionEx tells 6.2 to a program without a
     * manifest that names Windows 8.1 or later. */
    if (rtlGetVersion) {
        rtlGetVersion(&version);
    }
    Note("Windows:           %lu.%lu.%lu%s%ls (%s %s, update build %s)", version.dwMajorVersion,
         version.dwMinorVersion, version.dwBuildNumber, version.szCSDVersion[0] ? " " : "",
         version.szCSDVersion, MachineValue(current, "ProductName"),
         MachineValue(current, "DisplayVersion"), MachineValue(current, "UBR"));
    Note("Architecture:      %s Windows; the kit runs as a %s process",
         TheWorld.windows64 ? "64-bit" : "32-bit", sizeof(void *) == 8 ? "64-bit" : "32-bit");
    if (wineVersion) {
        Note("Wine:              %s (not Windows: Wine shows no UAC, installer detection or "
             "registry virtualization)",
             wineVersion());
    }
    Note("ANSI code page:    %u (OEM %u)", GetACP(), GetOEMCP());
    Note("UAC:               %s (EnableLUA %s); installer detection %s "
         "(EnableInstallerDetection %s)",
         strcmp(lua, "0") == 0        ? "off"
         : strcmp(lua, "(none)") == 0 ? "not configured"
                                      : "on",
         lua, strcmp(detection, "1") == 0 ? "on" : "off or not configured", detection);
    Note("LAUNCH.EXE tested: %s", TheWorld.launcher);
    Note("  SHA-256:         %s", FileSha256(TheWorld.launcher, sha) ? sha : "(cannot be read)");
    Note("Kit root folder:   %s", TheWorld.root);
    if (TheWorld.drives[0]) {
        Note("Drive letters:     %c: and %c: (%s); %c: names no drive", TheWorld.drives[0],
             TheWorld.drives[1], TheWorld.drivesDefined ? "mapped by the kit" : "given",
             TheWorld.missing ? TheWorld.missing : '?');
    } else {
        Note("Drive letters:     none: %s", TheWorld.drivesWhy);
    }
    Note("UNC folder:        %s", TheWorld.unc[0] ? TheWorld.unc : TheWorld.uncWhy);
}

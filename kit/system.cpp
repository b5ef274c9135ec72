// What the report tells of the machine, the check of the image of the LAUNCH.EXE to test, and its
// SHA-256.
#include "kit.h"

#include "files.h"
#include "machine_facts.h"
#include "owners.h"
#include "console.h"
#include "pe_header.h"
#include "uac_settings.h"

#include <wincrypt.h>

#include <cstdio>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on

// Returns an empty string when the image at path is a PE32 or PE32+ program for the Windows GUI
// subsystem. Otherwise it returns a phrase naming the first check that failed, to follow the
// file's name in the report. ReadPeHeader asks for byte ranges through the callback, so only the
// parts of the file it needs are read.
std::string ImageProblem(const std::wstring &path) {
    // The callback stores the error of a failed read here, for the message given when no header
    // comes back.
    DWORD error = ERROR_SUCCESS;
    std::optional<PeHeader> header =
        ReadPeHeader([&](std::uint64_t offset, std::size_t size) -> std::optional<Bytes> {
            std::optional<std::string> bytes = ReadFilePart(path, offset, size, &error);
            // ReadFilePart gives a std::string, whose bytes are copied into the Bytes that
            // ReadPeHeader takes.
            return bytes ? std::optional<Bytes>(Bytes(bytes->begin(), bytes->end())) : std::nullopt;
        });
    if (!header) {
        return "cannot be read (" + ErrorText(error) + ")";
    }
    if (header->kind == PeHeader::NoProgram) {
        return "is not a Windows program: it has no MZ header";
    }
    if (header->kind == PeHeader::DosProgram) {
        return "is not a PE image: no PE signature where its header says";
    }
    if (header->magic != 0x10B && header->magic != 0x20B) {
        // snprintf cuts the text at 80 bytes instead of writing past the buffer.
        char text[80];
        std::snprintf(text, sizeof text, "is neither PE32 nor PE32+ (optional header magic 0x%X)",
                      header->magic);
        return text;
    }
    WORD subsystem = header->subsystem;
    if (subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI) {
        // Subsystem 3, IMAGE_SUBSYSTEM_WINDOWS_CUI, gives "is not a GUI program (subsystem 3, a
        // console program)".
        return "is not a GUI program (subsystem " + std::to_string(subsystem) +
               (subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI ? ", a console program)" : ")");
    }
    return {};
}

// Gives the hex SHA-256 of the whole file, read in 64 KiB pieces through CryptoAPI. It is empty
// when the file cannot be opened, when the provider or hash cannot be made, or when any read or
// hash step fails.
std::string FileSha256(const std::wstring &path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!Valid(file)) {
        return {};
    }
    HCRYPTPROV provider;
    // CRYPT_VERIFYCONTEXT needs no key container, only hashing, and PROV_RSA_AES is the provider
    // type that offers CALG_SHA_256.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        return {};
    }
    // The owners release the hash at the end of its block and the provider at return, on every
    // path out.
    UniqueCryptProvider ownedProvider(new HCRYPTPROV(provider));
    bool ok = false;
    BYTE digest[32];
    HCRYPTHASH hash;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        UniqueCryptHash ownedHash(new HCRYPTHASH(hash));
        std::vector<BYTE> buffer(65536);
        DWORD read;
        ok = true;
        // Until the end of the file; a read that fails leaves no digest of part of it.
        for (;;) {
            if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                          nullptr)) {
                ok = false;
                break;
            }
            // A successful read of zero bytes marks the end of the file, and a failed
            // CryptHashData sets ok to false and stops the loop.
            if (read == 0 || !(ok = CryptHashData(hash, buffer.data(), read, 0))) {
                break;
            }
        }
        DWORD size = sizeof digest;
        // The digest is fetched only when every read and hash step succeeded; size starts at 32,
        // the length of a SHA-256 value.
        ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
    }
    return ok ? HexBytes(digest, sizeof digest) : "";
}

void DescribeMachine() {
    MachineFacts facts = ReadMachineFacts();
    Note("Windows:           %s", facts.version.c_str());
    // The two can differ: a 32-bit kit on 64-bit Windows prints "64-bit Windows; the kit runs as a
    // 32-bit process".
    Note("Architecture:      %s Windows; the kit runs as a %s process",
         facts.windows64 ? "64-bit" : "32-bit", sizeof(void *) == 8 ? "64-bit" : "32-bit");
    if (!facts.wine.empty()) {
        Note("Wine:              %s (not Windows: Wine shows no UAC, installer detection or "
             "registry virtualization)",
             facts.wine.c_str());
    }
    Note("ANSI code page:    %u (OEM %u); 0x81 %s a lead byte", facts.codePage, facts.oemCodePage,
         facts.leadByte81 ? "is" : "is not");
    Note("UI language:       %s", facts.uiLanguage.c_str());
    // The scale is taken against 96 DPI in integer division, so 144 DPI gives 150 % and 120 DPI
    // gives 125 %.
    Note("Display:           %d DPI (%d %%)", facts.dpi, facts.dpi * 100 / 96);
    Note("Desktop:           %s, session %lu, %s", facts.desktop.name.c_str(),
         static_cast<unsigned long>(facts.desktop.session),
         facts.desktop.visible
             ? "visible (WSF_VISIBLE): the error boxes can be seen"
             : "not visible (no WSF_VISIBLE): nobody sees the error boxes here, so their text, "
               "caption, buttons and icon are checked by the box's handle, and where the icon "
               "can only be compared as drawn, or no picture can be taken, that is said, not "
               "failed");
    // Unknown comes back when the value is not set, and the note then says that its default is
    // documented both ways.
    Setting detection = InstallerDetection(facts.enableInstallerDetection);
    Note("UAC:               %s (EnableLUA %s); installer detection: %s "
         "(EnableInstallerDetection %s%s)",
         SettingName(Uac(facts.enableLua)), facts.enableLua.c_str(), SettingName(detection),
         facts.enableInstallerDetection.c_str(),
         detection == Setting::Unknown ? "; not set, its default is given both as on and as off "
                                         "in \"User Account Control settings and configuration\""
                                       : "");
    // elevated is tested first, so an elevated administrator shows "yes", and administrator rights
    // without elevation show the middle text.
    Note("Elevated:          %s", facts.elevated        ? "yes"
                                  : facts.administrator ? "runs with administrator rights"
                                                        : "no");
    Note("LAUNCH.EXE tested: %s", Utf8(TheWorld.launcher).c_str());
    // An empty result means FileSha256 failed, and it is reported as unreadable rather than as a
    // hash.
    std::string sha = FileSha256(TheWorld.launcher);
    Note("  SHA-256:         %s", sha.empty() ? "(cannot be read)" : sha.c_str());
    // The reason is passed as an argument, not as part of the format, so the %TEMP% in its prefix
    // is printed as it stands; it appears only when rootWhy is set.
    Note("Kit root folder:   %s%s%s", Printable(TheWorld.root).c_str(),
         TheWorld.rootWhy.empty() ? "" : ", not under %TEMP%: ", TheWorld.rootWhy.c_str());
    // drives[0] is zero when no letters are in use, and the letter that names no drive shows as
    // '?' when none was found.
    if (TheWorld.drives[0]) {
        Note("Drive letters:     %c: and %c: (%s); %c: names no drive", TheWorld.drives[0],
             TheWorld.drives[1], TheWorld.drivesDefined ? "mapped by the kit" : "given",
             TheWorld.missing ? TheWorld.missing : '?');
    } else {
        Note("Drive letters:     none: %s", TheWorld.drivesWhy.c_str());
    }
    // When there is no UNC folder, uncWhy takes its place in the report.
    Note("UNC folder:        %s",
         TheWorld.unc.empty() ? TheWorld.uncWhy.c_str() : Printable(TheWorld.unc).c_str());
}

} // namespace kit

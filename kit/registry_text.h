// The text in which the kit saves the company's registry keys, and its reading: plain C++ with no
// Windows calls, so that the host tests read it too. What needs Windows to check (a SID's text, an
// ACL's entries) is left to the caller through SecurityChecks.
//
// One line each, fields parted by one blank, names and bytes in hex ("-" for none), paths below
// HKLM\SOFTWARE as UTF-16LE bytes:
//   kit-registry 2                                   the first line
//   absent VIEW                                      no company key in that view
//   key VIEW PATH CLASS                              a key, with its class
//   link VIEW PATH                                   that key is a symbolic link (never restored)
//   security VIEW PATH OWNER GROUP CONTROL DACL SACL its security descriptor
//   value VIEW PATH NAME TYPE DATA                   a value, its type in decimal
// VIEW is 32 or 64. Each view's keys come parent first, each key followed by its own lines. In
// the security line OWNER and GROUP are SIDs as S-1-5-32-544, "-" for none; CONTROL the four
// hex digits of the descriptor's inheritance bits (SE_DACL_PROTECTED, SE_DACL_AUTO_INHERITED,
// SE_DACL_AUTO_INHERIT_REQ and the same three of the SACL); DACL and SACL the ACL's bytes in hex
// (its size field counting the bytes in use), "-" when the descriptor has none, "null" for a NULL
// ACL, and the SACL "?" when it could not be read (SeSecurityPrivilege not held). A text without
// the first line is the C kit's: keys without class, no security lines; it is still restored.
//
// Names, classes and paths are std::wstring holding UTF-16 code units, as Windows' wide texts do;
// on a host whose wchar_t is wider each unit still holds one 16-bit code unit.
#ifndef LAUNCH_KIT_REGISTRY_TEXT_H
#define LAUNCH_KIT_REGISTRY_TEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

inline constexpr char RegistryHeader[] = "kit-registry 2";
// The company's key below HKLM\SOFTWARE: everything the text may name lies in it.
inline constexpr wchar_t Company[] = L"Talvox";
// The views by their index in a line's item: 0 the 32-bit view, 1 the 64-bit one.
inline constexpr const char *ViewNames[] = {"32", "64"};

// Bytes as lowercase hex, "-" for none; a wide text as its UTF-16LE bytes in hex.
std::string Hex(const void *bytes, std::size_t size);
std::string Hex(const std::wstring &text);
// The bytes of a hex field ("-": none); nothing when it is not hex of whole bytes.
std::optional<std::vector<std::uint8_t>> Unhex(std::string_view field);
// A hex field of UTF-16LE bytes as a text without NULs; nothing otherwise.
std::optional<std::wstring> UnhexText(std::string_view field);
// A line's fields, parted by single blanks; an empty field between two blanks counts.
std::vector<std::string_view> Fields(std::string_view line);

// Whether path (below HKLM\SOFTWARE) is the company's key or one below it, written plainly:
// no empty part, no trailing backslash.
bool CompanyPath(const std::wstring &path);

// One line of the text, understood.
struct SavedItem {
    std::string kind; // absent, key, link, security, value
    std::size_t view = 0;
    std::wstring path, name, keyClass;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::string> security; // OWNER GROUP CONTROL DACL SACL
    std::string line;
};

// What makes two lines about the same thing: the line up to its path, or its value's name.
std::string Identity(const SavedItem &item);
// The identity of a key's line.
std::string KeyIdentity(std::size_t view, const std::wstring &path);

// The checks of a security line that only Windows can make, each true when the field is valid.
struct SecurityChecks {
    bool (*sid)(std::string_view text);                  // a SID as S-1-5-32-544
    bool (*acl)(const std::vector<std::uint8_t> &bytes); // an ACL whose size field fits bytes
};

// A line the text holds and the kit does not write: its number from 1, and the path it names when
// that is a path outside the company's key.
struct TextProblem {
    std::size_t line = 0;
    std::optional<std::wstring> outside;
};

struct ParsedText {
    bool legacy = true;     // no header: the C kit's text
    bool described[2] = {}; // what it says about each view
    bool absent[2] = {};
    std::vector<SavedItem> items;
    std::vector<TextProblem> problems;
};

// One line, or nothing when the kit does not write such a line.
std::optional<SavedItem> ParseLine(std::string_view line, const SecurityChecks &checks);
// The whole text: its lines (LF or CRLF, empty ones skipped), and what is not understood.
ParsedText ParseText(std::string_view text, const SecurityChecks &checks);

} // namespace kit

#endif

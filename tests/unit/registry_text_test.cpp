// The kit's registry text (kit/registry_text.h): hex fields, lines, and a whole text with what it
// refuses. The SID and ACL checks that Windows makes are stood in for by plain ones here.
#include "registry_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kit::Hex;
using kit::ParsedText;
using kit::SavedItem;

// A SID is "S-" and digits and dashes; an ACL any bytes. "S-1-bad" stands for a SID Windows
// refuses, an ACL of revision 0xEE for one it refuses.
bool TestSid(std::string_view text) {
    return text.rfind("S-", 0) == 0 && text.find_first_not_of("S-0123456789") == text.npos;
}
bool TestAcl(const std::vector<std::uint8_t> &bytes) {
    return bytes[0] != 0xEE;
}
constexpr kit::SecurityChecks Checks = {TestSid, TestAcl};

std::string Path(const std::wstring &path) {
    return Hex(path);
}

std::string Key(const std::wstring &path, const char *view = "32") {
    return std::string("key ") + view + " " + Path(path) + " -";
}

// An empty ACL: revision 2, size 8, no entries.
const std::string EmptyAcl = "0200080000000000";

TEST(RegistryText, HexRoundTrip) {
    std::vector<std::uint8_t> every(256);
    for (size_t i = 0; i < every.size(); i++) {
        every[i] = static_cast<std::uint8_t>(i);
    }
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string hex;
    } cases[] = {
        {{}, "-"},
        {{0x00}, "00"},
        {{0x00, 0xab, 0xff, 0x10}, "00abff10"},
        {every, ""},
    };
    for (const auto &c : cases) {
        std::string hex = Hex(c.bytes.data(), c.bytes.size());
        if (!c.hex.empty()) {
            EXPECT_EQ(hex, c.hex);
        }
        auto back = kit::Unhex(hex);
        ASSERT_TRUE(back) << hex;
        EXPECT_EQ(*back, c.bytes) << hex;
    }
}

TEST(RegistryText, Utf16RoundTrip) {
    const struct {
        std::wstring text;
        std::string hex;
    } cases[] = {
        {L"", "-"},
        {L"Talvox", "540061006c0076006f007800"},
        {L"Talvox\\Ombrik", "540061006c0076006f0078005c004f006d006200720069006b00"},
        {std::wstring(1, wchar_t(0x03A9)), "a903"},                   // Ω
        {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "3dd800de"}, // one character, two units
        {std::wstring(1, wchar_t(0xFFFF)), "ffff"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Hex(c.text), c.hex);
        auto back = kit::UnhexText(c.hex);
        ASSERT_TRUE(back) << c.hex;
        EXPECT_EQ(*back, c.text) << c.hex;
    }
}

TEST(RegistryText, MalformedHexIsRefused) {
    const char *bytes[] = {"", "a", "abc", "0g", "g0", "AB", "0x", "--", "- "};
    for (const char *field : bytes) {
        EXPECT_FALSE(kit::Unhex(field)) << '"' << field << '"';
        EXPECT_FALSE(kit::UnhexText(field)) << '"' << field << '"';
    }
    // Whole bytes that are no whole UTF-16 units, or hold a NUL unit.
    const char *texts[] = {"41", "410042", "0000", "41000000", "00004100"};
    for (const char *field : texts) {
        EXPECT_FALSE(kit::UnhexText(field)) << field;
    }
}

TEST(RegistryText, Fields) {
    const struct {
        const char *line;
        std::vector<std::string_view> fields;
    } cases[] = {
        {"", {""}},        {"a", {"a"}},      {"a b", {"a", "b"}}, {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}}, {" a", {"", "a"}}, {"a\tb", {"a\tb"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(kit::Fields(c.line), c.fields) << '"' << c.line << '"';
    }
}

TEST(RegistryText, LinesUnderstood) {
    const std::string talvox = Path(L"Talvox"), sub = Path(L"Talvox\\Ombrik");
    std::wstring omega(1, wchar_t(0x03A9));
    auto line = [](const std::string &text) {
        auto item = kit::ParseLine(text, Checks);
        EXPECT_TRUE(item) << text;
        return item ? *item : SavedItem{};
    };

    SavedItem key = line("key 64 " + sub + " " + Hex(L"Class" + omega));
    EXPECT_EQ(key.kind, "key");
    EXPECT_EQ(key.view, 1u);
    EXPECT_EQ(key.path, L"Talvox\\Ombrik");
    EXPECT_EQ(key.keyClass, L"Class" + omega);
    EXPECT_EQ(line("key 32 " + talvox).keyClass, L""); // the C kit's key line has no class

    SavedItem value = line("value 32 " + sub + " " + Hex(L"AppPath") + " 1 43003a000000");
    EXPECT_EQ(value.view, 0u);
    EXPECT_EQ(value.name, L"AppPath");
    EXPECT_EQ(value.type, 1u);
    EXPECT_EQ(value.data, (std::vector<std::uint8_t>{0x43, 0x00, 0x3a, 0x00, 0x00, 0x00}));
    EXPECT_EQ(line("value 32 " + sub + " - 3 -").name, L""); // the default value, no bytes
    // The type is decimal digits of a 32-bit number.
    const struct {
        const char *field;
        std::uint32_t type;
    } types[] = {{"0", 0}, {"4294967295", 0xFFFFFFFF}, {"007", 7}};
    for (const auto &t : types) {
        EXPECT_EQ(line("value 32 " + sub + " - " + t.field + " -").type, t.type) << t.field;
    }

    SavedItem security = line("security 32 " + talvox + " S-1-5-32-544 - 1000 " + EmptyAcl + " ?");
    EXPECT_EQ(security.security,
              (std::vector<std::string>{"S-1-5-32-544", "-", "1000", EmptyAcl, "?"}));
    line("security 32 " + talvox + " - S-1-5-18 0000 null " + EmptyAcl);
    line("security 32 " + talvox + " - - 0000 - -");

    EXPECT_EQ(line("link 64 " + sub).kind, "link");
    EXPECT_EQ(line("absent 64").kind, "absent");
}

TEST(RegistryText, LinesRefused) {
    const std::string talvox = Path(L"Talvox");
    const std::string wrongSize = "0200090000000000"; // its size field says 9 bytes
    const std::string lines[] = {
        "",
        "comment",
        "keys 32 " + talvox,
        "Key 32 " + talvox,
        "key",
        "key 16 " + talvox,
        "key 32",
        "key 32 " + talvox + " - -",
        "key 32 " + talvox + " 41",
        "key 32 -",
        "key 32 " + talvox + " ",
        "key  32 " + talvox,
        "absent",
        "absent 32 " + talvox,
        "link 32 " + talvox + " -",
        "value 32 " + talvox + " - 1",
        "value 32 " + talvox + " - 1 - -",
        "value 32 " + talvox + " - - -",
        "value 32 " + talvox + " - 1x -",
        "value 32 " + talvox + " - x1 -",
        "value 32 " + talvox + " - 0x10 -",
        "value 32 " + talvox + " - 4294967296 -", // beyond 32 bits
        "value 32 " + talvox + " - 99999999999 -",
        "value 32 " + talvox + " - -1 -",
        "value 32 " + talvox + " - +4 -",
        "value 32 " + talvox + " - \t4 -",
        "value 32 " + talvox + " - 1 abc",
        "value 32 " + talvox + " 41 1 -",
        "security 32 " + talvox + " - - 0000 - ",
        "security 32 " + talvox + " - - 000 - -",
        "security 32 " + talvox + " - - 00000 - -",
        "security 32 " + talvox + " - - zz00 - -",
        "security 32 " + talvox + " - - 0000 ? -",       // only the SACL may be unknown
        "security 32 " + talvox + " S-1-bad - 0000 - -", // Windows refuses the SID
        "security 32 " + talvox + " - nobody 0000 - -",  // not a SID
        "security 32 " + talvox + " - - 0000 020008 -",  // shorter than an ACL's header
        "security 32 " + talvox + " - - 0000 " + wrongSize + " -",
        "security 32 " + talvox + " - - 0000 ee00080000000000 -", // Windows refuses the ACL
        "security 32 " + talvox + " - - 0000 - " + wrongSize,
    };
    for (const std::string &text : lines) {
        EXPECT_FALSE(kit::ParseLine(text, Checks)) << '"' << text << '"';
    }
}

TEST(RegistryText, PathsOutsideTheCompanyAreRefused) {
    const struct {
        std::wstring path;
        bool company;
    } cases[] = {
        {L"Talvox", true},
        {L"Talvox\\Ombrik\\Quarlo\\1.000", true},
        {L"Talvox\\ ", true},
        {L"Microsoft", false},
        {L"Microsoft\\Talvox", false},
        {L"TalvoxOther", false},
        {L"talvox", false},
        {L"Talvox\\", false},
        {L"Talvox\\\\Ombrik", false},
        {L"\\Talvox", false},
        {L"Wow6432Node\\Talvox", false},
    };
    for (const auto &c : cases) {
        std::string line = "key 32 " + Path(c.path) + " -";
        EXPECT_EQ(kit::CompanyPath(c.path), c.company) << line;
        EXPECT_EQ(kit::ParseLine(line, Checks).has_value(), c.company) << line;
        ParsedText parsed = kit::ParseText(std::string(kit::RegistryHeader) + "\n" + line, Checks);
        if (c.company) {
            EXPECT_TRUE(parsed.problems.empty()) << line;
            continue;
        }
        ASSERT_EQ(parsed.problems.size(), 1u) << line;
        EXPECT_EQ(parsed.problems[0].line, 2u);
        EXPECT_EQ(parsed.problems[0].outside, c.path) << line;
        EXPECT_TRUE(parsed.items.empty()) << line;
    }
}

TEST(RegistryText, NotUnderstoodNamesNoPath) {
    // A line refused for another reason than its path names no path, even with one in it.
    const std::string text = "key 32 " + Path(L"Talvox") + " 41\n" + // a class of odd bytes
                             "what 32 " + Path(L"Microsoft") + "\n" + "key 32 zz\n";
    ParsedText parsed = kit::ParseText(text, Checks);
    ASSERT_EQ(parsed.problems.size(), 3u);
    EXPECT_EQ(parsed.problems[0].line, 1u);
    EXPECT_FALSE(parsed.problems[0].outside);
    // An unknown kind naming a path outside the company's is still told by its path.
    EXPECT_EQ(parsed.problems[1].line, 2u);
    EXPECT_EQ(parsed.problems[1].outside, L"Microsoft");
    EXPECT_EQ(parsed.problems[2].line, 3u);
    EXPECT_FALSE(parsed.problems[2].outside);
}

// The same lines after the header and without it: without it the text is the C kit's, which has
// no security or link lines, so those are refused there.
TEST(RegistryText, HeaderOrTheCKitsText) {
    const std::string talvox = Path(L"Talvox"), sub = Path(L"Talvox\\Ombrik");
    const std::string body = "key 32 " + talvox + " -\n" +                                // 1
                             "security 32 " + talvox + " - - 0000 " + EmptyAcl + " ?\n" + // 2
                             "value 32 " + talvox + " - 4 01000000\n" +                   // 3
                             "key 32 " + sub + "\n" +                                     // 4
                             "link 32 " + sub + "\n" +                                    // 5
                             "absent 64\n";                                               // 6

    ParsedText current = kit::ParseText(std::string(kit::RegistryHeader) + "\n" + body, Checks);
    EXPECT_FALSE(current.legacy);
    EXPECT_TRUE(current.problems.empty());
    ASSERT_EQ(current.items.size(), 6u);
    EXPECT_TRUE(current.described[0] && current.described[1]);
    EXPECT_FALSE(current.absent[0]);
    EXPECT_TRUE(current.absent[1]);

    ParsedText legacy = kit::ParseText(body, Checks);
    EXPECT_TRUE(legacy.legacy);
    ASSERT_EQ(legacy.problems.size(), 2u);
    EXPECT_EQ(legacy.problems[0].line, 2u);
    EXPECT_EQ(legacy.problems[1].line, 5u);
    ASSERT_EQ(legacy.items.size(), 4u);
    for (const SavedItem &item : legacy.items) {
        EXPECT_NE(item.kind, "security");
        EXPECT_NE(item.kind, "link");
    }
    EXPECT_TRUE(legacy.described[0] && legacy.described[1]);
}

TEST(RegistryText, HeaderOnlyAsTheFirstLine) {
    const std::string header = kit::RegistryHeader;
    const struct {
        std::string text;
        bool legacy;
        size_t problems;
    } cases[] = {
        {header + "\n", false, 0},
        {header + "\r\n", false, 0},
        {header, false, 0},
        {"\n" + header + "\n", true, 1}, // on the second line it is a line not understood
        {header + "\n" + header + "\n", false, 1},
        {"kit-registry 1\n", true, 1},
        {"kit-registry 2 \n", true, 1},
        {"KIT-REGISTRY 2\n", true, 1},
    };
    for (const auto &c : cases) {
        ParsedText parsed = kit::ParseText(c.text, Checks);
        EXPECT_EQ(parsed.legacy, c.legacy) << c.text;
        EXPECT_EQ(parsed.problems.size(), c.problems) << c.text;
    }
}

TEST(RegistryText, LineEndsAndEmptyLines) {
    const std::string key = Key(L"Talvox");
    const std::string texts[] = {
        key, key + "\n", key + "\r\n", "\n\n" + key + "\n\n", "\r\n" + key + "\r\n\r\n",
    };
    for (const std::string &text : texts) {
        ParsedText parsed = kit::ParseText(text, Checks);
        EXPECT_TRUE(parsed.problems.empty()) << text;
        ASSERT_EQ(parsed.items.size(), 1u) << text;
        EXPECT_EQ(parsed.items[0].line, key);
    }
    // A carriage return is taken off the end of a line only, and only one.
    EXPECT_EQ(kit::ParseText(key + "\r\r\n", Checks).problems.size(), 1u);
    // Line numbers count the empty lines.
    ParsedText parsed = kit::ParseText("\n\n" + key + "\nnonsense\n", Checks);
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].line, 4u);
}

TEST(RegistryText, WhatDescribesAView) {
    const struct {
        std::string text;
        bool described32, described64, absent64;
    } cases[] = {
        {Key(L"Talvox"), true, false, false},
        {Key(L"Talvox", "64"), false, true, false},
        {Key(L"Talvox\\Ombrik"), false, false, false}, // a key below says nothing of the view
        {"absent 64", false, true, true},
        {"", false, false, false},
    };
    for (const auto &c : cases) {
        ParsedText parsed = kit::ParseText(c.text, Checks);
        EXPECT_EQ(parsed.described[0], c.described32) << c.text;
        EXPECT_EQ(parsed.described[1], c.described64) << c.text;
        EXPECT_EQ(parsed.absent[1], c.absent64) << c.text;
        EXPECT_FALSE(parsed.absent[0]) << c.text;
    }
}

TEST(RegistryText, Identity) {
    const std::string talvox = Path(L"Talvox");
    const struct {
        std::string line;
        std::string identity;
    } cases[] = {
        {"absent 32", "absent 32"},
        {"key 32 " + talvox + " " + Hex(L"Class"), "key 32 " + talvox},
        {"key 32 " + talvox, "key 32 " + talvox},
        {"link 64 " + talvox, "link 64 " + talvox},
        {"security 32 " + talvox + " - - 0000 - -", "security 32 " + talvox},
        {"value 32 " + talvox + " " + Hex(L"AppPath") + " 1 -",
         "value 32 " + talvox + " " + Hex(L"AppPath")},
    };
    for (const auto &c : cases) {
        auto item = kit::ParseLine(c.line, Checks);
        ASSERT_TRUE(item) << c.line;
        EXPECT_EQ(kit::Identity(*item), c.identity) << c.line;
    }
    EXPECT_EQ(kit::KeyIdentity(0, L"Talvox"), "key 32 " + talvox);
    EXPECT_EQ(kit::KeyIdentity(1, L"Talvox"), "key 64 " + talvox);
}

} // namespace

// The Windows library's converters (winsupport/convert.cpp) on the simulated machine's
// conversions: the ANSI form the launcher reads of a path, and whether it names the same file,
// under code page 1252 and where UTF-8 (65001) is the ANSI code page.
#include "simulated_windows.h"
#include "text.h"
#include "text_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Reset();
    }
};

TEST_F(Text, AnsiIsWhatTheLauncherReadsAndTellsWhetherItNamesTheSameFile) {
    struct Case {
        UINT codePage;
        std::wstring path;
        std::string ansi;
        bool exact;
    } cases[] = {
        {1252, L"C:\\Quarlo", "C:\\Quarlo", true},
        {1252, L"C:\\Caf\u00E9\\Quarlo", "C:\\Caf\xE9\\Quarlo", true},
        // A name the code page cannot hold: the launcher reads another one.
        {1252, L"C:\\\u03A9\u03BC\u03AD\u03B3\u03B1\\Quarlo", "C:\\?????\\Quarlo", false},
        // Under UTF-8 every character has its form, and the way back gives the same name.
        {65001, L"C:\\Quarlo", "C:\\Quarlo", true},
        {65001, L"C:\\\u03A9\u03BC\u03AD\u03B3\u03B1\\Quarlo",
         "C:\\\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1\\Quarlo", true},
        {65001, L"C:\\\u65E5\u672C", "C:\\\xE6\x97\xA5\xE6\x9C\xAC", true},
        // A lone surrogate, which a file name may hold, has no UTF-8 form: U+FFFD stands for it.
        {65001, std::wstring(L"C:\\") + wchar_t(0xD800), "C:\\\xEF\xBF\xBD", false},
    };
    for (const Case &c : cases) {
        sim::SetCodePage(c.codePage);
        bool exact = !c.exact;
        EXPECT_EQ(winsupport::Ansi(c.path, &exact), c.ansi) << "code page " << c.codePage << " " << c.ansi;
        EXPECT_EQ(exact, c.exact) << "code page " << c.codePage << " " << c.ansi;
        if (c.exact) {
            EXPECT_EQ(winsupport::Wide(c.ansi), c.path) << "code page " << c.codePage << " " << c.ansi;
        }
    }
}

// "WideCharToMultiByte function": for UTF-8 the flags may only be WC_ERR_INVALID_CHARS and no
// default character may be asked for. A converter that asks for either where UTF-8 is the ANSI
// code page gets nothing, and would take every folder for one the launcher cannot read.
TEST_F(Text, UnderUtf8TheFlagsOfOtherCodePagesAreRefused) {
    sim::SetCodePage(65001);
    const wchar_t path[] = L"C:\\Quarlo";
    char out[32] = {};
    BOOL used = 0;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, 9, out, 32, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, path, 9, out, 32, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, path, 9, out, 32, nullptr, nullptr),
              9);
    // Under code page 1252 the same flags are taken.
    sim::SetCodePage(1252);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, 9, out, 32, nullptr, &used),
              9);
    EXPECT_FALSE(used);
}

TEST_F(Text, Utf8RoundTripsEveryCharacter) {
    const std::wstring text = L"C:\\\u03A9\u65E5 \u00E9";
    const std::string utf8 = "C:\\\xCE\xA9\xE6\x97\xA5 \xC3\xA9";
    for (UINT codePage : {1252u, 65001u}) {
        sim::SetCodePage(codePage);
        EXPECT_EQ(winsupport::Utf8(text), utf8) << codePage;
        EXPECT_EQ(winsupport::FromUtf8(utf8), text) << codePage;
    }
    EXPECT_EQ(winsupport::Utf8(L""), "");
}

} // namespace

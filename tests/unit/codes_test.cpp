// LAUNCHCK's table of codes against the page support reads, docs/findings.md: each code has its
// own heading "### LCnnn" in its family's section "## LCnxx: ...", followed by a paragraph that
// opens with "(Problem)", "(Note)", or a parenthesis that tells when it is a Problem and when a
// Note; and the page has no heading for a code LAUNCHCK does not know.
#include "codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

struct Heading {
    int family = 0;     // of the section it is in, 0 for a section of no family
    std::string marker; // the words in the parenthesis that opens its paragraph
    int count = 0;      // how many headings the page has for the code
};

// The parenthesis a paragraph opens with, without its own brackets: "Problem", "Note", or the
// words that tell when; "" when the paragraph opens otherwise.
std::string OpeningParenthesis(const std::string &paragraph) {
    if (paragraph.empty() || paragraph[0] != '(') {
        return "";
    }
    int depth = 0;
    for (std::size_t at = 0; at < paragraph.size(); at++) {
        depth += paragraph[at] == '(' ? 1 : paragraph[at] == ')' ? -1 : 0;
        if (depth == 0) {
            return paragraph.substr(1, at - 1);
        }
    }
    return "";
}

std::map<std::string, Heading> ReadFindingsPage() {
    std::ifstream page(LAUNCH_SOURCE_DIR "/docs/findings.md");
    EXPECT_TRUE(page) << "docs/findings.md cannot be read";
    std::map<std::string, Heading> headings;
    int family = 0;
    std::string code, paragraph; // the code whose first paragraph is being read, and its lines
    auto endParagraph = [&] {
        if (!code.empty()) {
            headings[code].marker = OpeningParenthesis(paragraph);
        }
        code.clear();
        paragraph.clear();
    };
    for (std::string line; std::getline(page, line);) {
        if (line.empty() ? !paragraph.empty() : line[0] == '#') {
            endParagraph();
        }
        if (line.rfind("## ", 0) == 0) {
            // "## LC2xx: the registered folder"
            bool ofFamily = line.size() > 8 && line.compare(3, 2, "LC") == 0 &&
                            std::isdigit(static_cast<unsigned char>(line[5])) &&
                            line.compare(6, 2, "xx") == 0;
            family = ofFamily ? line[5] - '0' : 0;
        } else if (line.rfind("### LC", 0) == 0) {
            code = line.substr(4);
            headings[code].family = family;
            headings[code].count++;
        } else if (!code.empty() && !line.empty()) {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    endParagraph();
    return headings;
}

// "Problem", "Note", or a Problem in some cases and a Note in the others, as the page tells it.
std::optional<diag::Kind> KindOf(const std::string &marker) {
    if (marker == "Problem") {
        return diag::Kind::Problem;
    }
    if (marker == "Note") {
        return diag::Kind::Note;
    }
    if (marker.rfind("Problem", 0) == 0 && marker.find("Note") != std::string::npos) {
        return diag::Kind::ProblemOrNote;
    }
    return std::nullopt;
}

TEST(Codes, EachIsOnThePageOfFindingsUnderItsFamilyAsProblemOrNote) {
    std::map<std::string, Heading> page = ReadFindingsPage();
    for (const diag::CodeEntry &entry : diag::Codes) {
        std::string id = entry.id;
        SCOPED_TRACE(id);
        // "LC" and three digits, the first its family; no other code has it.
        EXPECT_EQ(id.size(), 5u);
        EXPECT_EQ(id.rfind("LC", 0), 0u);
        EXPECT_TRUE(std::all_of(id.begin() + 2, id.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }));
        EXPECT_EQ(id[2] - '0', entry.family);
        EXPECT_EQ(std::count_if(std::begin(diag::Codes), std::end(diag::Codes),
                                [&](const diag::CodeEntry &other) { return other.id == id; }),
                  1);
        EXPECT_NE(*entry.title, 0);

        if (page.count(id) == 0) {
            ADD_FAILURE() << "docs/findings.md has no heading ### " << id;
            continue;
        }
        const Heading &heading = page.at(id);
        EXPECT_EQ(heading.count, 1) << "headings ### " << id;
        EXPECT_EQ(heading.family, entry.family)
            << "the family of the section ### " << id << " is in";
        EXPECT_TRUE(KindOf(heading.marker) == entry.kind)
            << "its paragraph opens with (" << heading.marker << "), the table says "
            << (entry.kind == diag::Kind::Problem ? "Problem"
                : entry.kind == diag::Kind::Note  ? "Note"
                                                  : "Problem or Note");
    }
    for (const auto &[id, heading] : page) {
        EXPECT_TRUE(std::any_of(std::begin(diag::Codes), std::end(diag::Codes),
                                [&](const diag::CodeEntry &entry) { return entry.id == id; }))
            << "docs/findings.md has a heading ### " << id << " for a code LAUNCHCK lacks";
    }
}

} // namespace

// The prediction record's lines written and read; see prediction.h.
#include "prediction.h"

#include <cstdlib>

namespace winsupport {
namespace {

// Only three bytes are escaped, with uppercase hex digits; every other byte, including bytes of
// 0x80 and above, is copied unchanged.
std::string Escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        out += c == '%' ? "%25" : c == '\n' ? "%0A" : c == '\r' ? "%0D" : std::string(1, c);
    }
    return out;
}

// Only uppercase hex digits count, because those are the only ones Escaped writes. A lowercase
// "%0a" therefore stays as literal text.
int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

std::string Unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); i++) {
        // The `i + 2 < size` test makes sure both digits exist. A "%" in the last two positions,
        // as in "ab%" or "ab%2", is kept as it stands.
        int high = i + 2 < value.size() && value[i] == '%' ? HexDigit(value[i + 1]) : -1;
        int low = high >= 0 ? HexDigit(value[i + 2]) : -1;
        if (low >= 0) {
            // For example, "%0A" gives high 0 and low 10, which is byte 10, a line feed; the loop
            // then skips the two digits.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The value of the last line "prediction.NAME=": the record closes the report, so a line of the
// same look earlier in it (a path the report quotes) never wins.
bool Field(std::string_view report, std::string_view name, std::string *value) {
    std::string key = "prediction." + std::string(name) + "=";
    bool found = false;
    // The report is split at each line feed, and its last line may have no line feed after it.
    for (std::size_t at = 0; at < report.size();) {
        std::size_t end = report.find('\n', at);
        if (end == std::string_view::npos) {
            end = report.size();
        }
        std::string_view line = report.substr(at, end - at);
        // A line shorter than the key yields itself from substr, so it cannot compare equal.
        if (line.substr(0, key.size()) == key) {
            *value = Unescaped(line.substr(key.size()));
            found = true;
        }
        at = end + 1;
    }
    return found;
}

} // namespace

std::string PredictionRecord(const Prediction &p) {
    return "prediction.outcome=" + Escaped(p.outcome) +
           "\nprediction.program=" + Escaped(p.program) +
           "\nprediction.directory=" + Escaped(p.directory) +
           "\nprediction.entry=" + Escaped(p.entry) + "\nprediction.box=" + Escaped(p.box) +
           "\nprediction.problems=" + Escaped(p.problems) +
           "\nprediction.exit=" + std::to_string(p.exitCode) + "\n";
}

// The exit line alone decides whether a record is there, because the other fields may legitimately
// be empty.
Prediction ReadPrediction(std::string_view report) {
    Prediction p;
    std::string exit;
    if (!Field(report, "exit", &exit)) {
        p.why = "no prediction in the report";
        return p;
    }
    // Ten digits are enough for any 32-bit exit code, such as 4294967295. A sign, a space or an
    // empty value is refused.
    if (exit.empty() || exit.size() > 10 ||
        exit.find_first_not_of("0123456789") != std::string::npos) {
        p.why = "the prediction's exit code is not a number: " + exit;
        return p;
    }
    p.exitCode = std::strtoul(exit.c_str(), nullptr, 10);
    // Field leaves the value as it is when its line is absent, so a missing field reads as "".
    Field(report, "outcome", &p.outcome);
    Field(report, "program", &p.program);
    Field(report, "directory", &p.directory);
    Field(report, "entry", &p.entry);
    Field(report, "box", &p.box);
    Field(report, "problems", &p.problems);
    return p;
}

} // namespace winsupport

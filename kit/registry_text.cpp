// The kit's registry text; see registry_text.h.
#include "registry_text.h"

#include "bytes_shown.h"

#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace kit {

using namespace winsupport; // the Windows library the kit stands on
namespace {

int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A value's type as the kit writes it: decimal digits of a 32-bit number, nothing else.
std::optional<std::uint32_t> ValueType(std::string_view field) {
    if (field.empty() || field.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

bool ViewNamed(std::string_view name, size_t *view) {
    for (size_t i = 0; i < std::size(ViewNames); i++) {
        if (name == ViewNames[i]) {
            *view = i;
            return true;
        }
    }
    return false;
}

bool ParseAcl(std::string_view field, bool allowUnknown, const SecurityChecks &checks) {
    if (field == "-" || field == "null" || (allowUnknown && field == "?")) {
        return true;
    }
    // An ACL starts with its revision, a pad byte, its size (16 bits, little-endian), the count
    // of its entries and two more pad bytes: 8 bytes.
    auto bytes = Unhex(field);
    return bytes && bytes->size() >= 8 && bytes->size() <= 0xFFFF &&
           ((*bytes)[2] | (*bytes)[3] << 8) == static_cast<int>(bytes->size()) &&
           checks.acl(*bytes);
}

bool ParseSid(std::string_view field, const SecurityChecks &checks) {
    return field == "-" || checks.sid(field);
}

} // namespace

std::string Hex(const void *bytes, size_t size) {
    return size == 0 ? "-" : HexBytes(bytes, size);
}

std::string Hex(const std::wstring &text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    return Hex(bytes.data(), bytes.size());
}

std::optional<std::vector<std::uint8_t>> Unhex(std::string_view field) {
    std::vector<std::uint8_t> bytes;
    if (field == "-") {
        return bytes;
    }
    if (field.empty() || field.size() % 2 != 0) {
        return std::nullopt;
    }
    bytes.reserve(field.size() / 2);
    for (size_t i = 0; i < field.size(); i += 2) {
        int high = HexDigit(field[i]), low = HexDigit(field[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<std::wstring> UnhexText(std::string_view field) {
    auto bytes = Unhex(field);
    if (!bytes || bytes->size() % 2 != 0) {
        return std::nullopt;
    }
    std::wstring text;
    text.reserve(bytes->size() / 2);
    for (size_t i = 0; i < bytes->size(); i += 2) {
        wchar_t unit = static_cast<wchar_t>((*bytes)[i] | (*bytes)[i + 1] << 8);
        if (unit == L'\0') {
            return std::nullopt;
        }
        text += unit;
    }
    return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool CompanyPath(const std::wstring &path) {
    std::wstring company = Company;
    if (path != company && path.rfind(company + L"\\", 0) != 0) {
        return false;
    }
    return path.find(L"\\\\") == std::wstring::npos && path.back() != L'\\';
}

std::string Identity(const SavedItem &item) {
    std::vector<std::string_view> fields = Fields(item.line);
    size_t count = item.kind == "absent" ? 2 : item.kind == "value" ? 4 : 3;
    std::string identity;
    for (size_t i = 0; i < count && i < fields.size(); i++) {
        identity += (i ? " " : "") + std::string(fields[i]);
    }
    return identity;
}

std::string KeyIdentity(size_t view, const std::wstring &path) {
    return std::string("key ") + ViewNames[view] + " " + Hex(path);
}

std::optional<SavedItem> ParseLine(std::string_view line, const SecurityChecks &checks) {
    std::vector<std::string_view> f = Fields(line);
    SavedItem item;
    item.kind = std::string(f[0]);
    item.line = std::string(line);
    if (f.size() < 2 || !ViewNamed(f[1], &item.view)) {
        return std::nullopt;
    }
    if (item.kind == "absent") {
        return f.size() == 2 ? std::optional<SavedItem>(item) : std::nullopt;
    }
    static const std::map<std::string, std::set<size_t>> counts = {
        {"key", {3, 4}}, {"link", {3}}, {"security", {8}}, {"value", {6}}};
    auto count = counts.find(item.kind);
    if (count == counts.end() || !count->second.count(f.size())) {
        return std::nullopt;
    }
    auto path = UnhexText(f[2]);
    if (!path || !CompanyPath(*path)) {
        return std::nullopt;
    }
    item.path = *path;
    if (item.kind == "key" && f.size() == 4) {
        auto keyClass = UnhexText(f[3]);
        if (!keyClass) {
            return std::nullopt;
        }
        item.keyClass = *keyClass;
    } else if (item.kind == "security") {
        if (!ParseSid(f[3], checks) || !ParseSid(f[4], checks) || f[5].size() != 4 ||
            !Unhex(f[5]) || !ParseAcl(f[6], false, checks) || !ParseAcl(f[7], true, checks)) {
            return std::nullopt;
        }
        for (size_t i = 3; i < 8; i++) {
            item.security.emplace_back(f[i]);
        }
    } else if (item.kind == "value") {
        auto name = UnhexText(f[3]);
        auto type = ValueType(f[4]);
        auto data = Unhex(f[5]);
        if (!name || !type || !data) {
            return std::nullopt;
        }
        item.name = *name;
        item.type = *type;
        item.data = std::move(*data);
    }
    return item;
}

ParsedText ParseText(std::string_view text, const SecurityChecks &checks) {
    ParsedText parsed;
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        number++;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (number == 1 && line == RegistryHeader) {
            parsed.legacy = false;
            continue;
        }
        std::optional<SavedItem> item = ParseLine(line, checks);
        if (!item || (parsed.legacy && (item->kind == "security" || item->kind == "link"))) {
            std::vector<std::string_view> f = Fields(line);
            auto path = f.size() >= 3 ? UnhexText(f[2]) : std::nullopt;
            bool outside = path && !path->empty() && !CompanyPath(*path);
            parsed.problems.push_back({number, outside ? path : std::nullopt});
            continue;
        }
        if (item->kind == "absent") {
            parsed.absent[item->view] = true;
            parsed.described[item->view] = true;
        } else if (item->kind == "key" && item->path == Company) {
            parsed.described[item->view] = true;
        }
        parsed.items.push_back(std::move(*item));
    }
    return parsed;
}

} // namespace kit

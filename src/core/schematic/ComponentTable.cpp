#include "core/schematic/ComponentTable.h"

#include <ostream>

namespace pw {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

void Field(std::ostream& out, const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        out << s;
        return;
    }
    out << '"';
    for (char ch : s) {
        if (ch == '"')
            out << '"';
        out << ch;
    }
    out << '"';
}

}  // namespace

ComponentRow SplitComponentText(const std::string& designator, const std::string& text) {
    const std::string t = Trimmed(text);
    const auto space = t.find_last_of(' ');
    if (space == std::string::npos)
        return {designator, t, {}};
    return {designator, Trimmed(t.substr(0, space)), t.substr(space + 1)};
}

void WriteComponentCsv(std::ostream& out, std::span<const ComponentRow> rows) {
    out << kComponentCsvHeader << '\n';
    for (const ComponentRow& r : rows) {
        Field(out, r.designator);
        out << ',';
        Field(out, r.value);
        out << ',';
        Field(out, r.unit);
        out << '\n';
    }
}

}  // namespace pw

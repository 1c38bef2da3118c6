/*
 * Cuts a table's text into lines, cells and array parts, and turns single cells into values. The
 * cutting functions return views into the caller's text, which must outlive them. Nothing is kept
 * between calls, and a number cell that cannot be read gives -1 instead of an error.
 */
#include "localization/ModelTable.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "engine/core/NumberChars.h"

namespace Corvane::Utilities::Collections {

namespace {

std::string_view Trim(std::string_view s) {
    std::size_t start = 0;
    // The cast is needed because std::isspace is undefined for negative char values, which bytes
    // outside ASCII can be.
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start])) != 0)
        ++start;
    std::size_t end = s.size();
    while (end > start && std::isspace(static_cast<unsigned char>(s[end - 1])) != 0)
        --end;
    return s.substr(start, end - start);
}

// Empty parts are kept so that column positions hold: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Numbers may carry white space around them and a leading plus, as people write them.
std::string_view NumberText(std::string_view cell) {
    std::string_view text = Trim(cell);
    // std::from_chars accepts a minus sign but no plus, so "+5" would fail without this.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

}  // namespace

std::vector<std::string_view> ModelTable::Lines(std::string_view text) {
    std::vector<std::string_view> lines = Split(text, '\n');
    // Trimming also drops the carriage return that CRLF line ends leave behind; blank lines stay
    // in the result as empty views.
    for (std::string_view& line : lines)
        line = Trim(line);
    return lines;
}

std::vector<std::string_view> ModelTable::Cells(std::string_view line) {
    return Split(line, ',');
}

std::vector<std::string_view> ModelTable::ArrayParts(std::string_view cell) {
    return Split(cell, ';');
}

std::int32_t ModelTable::ParseInt(std::string_view cell) {
    const std::string_view text = NumberText(cell);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that does not fit, so the end check turns "12x" into -1
    // rather than 12. A number out of range gives -1 too, and a cell holding -1 looks the same as
    // a failed one.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : -1;
}

float ModelTable::ParseFloat(std::string_view cell) {
    const std::string_view text = NumberText(cell);
    float value = 0;
    const auto [end, error] = engine::FloatFromChars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : -1.0f;
}

ModelFieldKind ModelTable::KindOfColumn(std::string_view type) {
    // The match is exact, without trimming or case folding: "Int" or " int" gives Other.
    if (type == "int" || type == "auto") return ModelFieldKind::Int;
    if (type == "float") return ModelFieldKind::Float;
    if (type == "bool") return ModelFieldKind::Bool;
    if (type == "string") return ModelFieldKind::String;
    if (type == "enum") return ModelFieldKind::Enum;
    if (type == "int[]") return ModelFieldKind::IntArray;
    if (type == "float[]") return ModelFieldKind::FloatArray;
    if (type == "bool[]") return ModelFieldKind::BoolArray;
    if (type == "string[]") return ModelFieldKind::StringArray;
    if (type == "enum[]") return ModelFieldKind::EnumArray;
    return ModelFieldKind::Other;
}

std::string ModelTable::EnumName(std::string_view cell) {
    std::string name(cell);
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

}  // namespace Corvane::Utilities::Collections

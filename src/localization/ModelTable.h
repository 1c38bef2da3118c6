#pragma once
// What the table-backed models share and need no model type for: reading a table's text into
// lines and cells, and turning cells into values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane::Utilities::Collections {

// The kind of a model field, or of a table column by its type text.
enum class ModelFieldKind {
    Int,
    Float,
    Bool,
    String,
    Enum,
    IntArray,
    FloatArray,
    BoolArray,
    StringArray,
    EnumArray,
    Other
};

class ModelTable {
public:
    // The lines of the text (split at line feeds), each trimmed of white space at both ends.
    static std::vector<std::string_view> Lines(std::string_view text);
    // The cells of a line, split at every comma; no quoting.
    static std::vector<std::string_view> Cells(std::string_view line);
    // A decimal integer, or -1 when the cell is not one.
    static std::int32_t ParseInt(std::string_view cell);
    // A decimal number (a point before the decimals, whatever the device's language), or -1.
    static float ParseFloat(std::string_view cell);
    // True exactly for "true" and "TRUE".
    static bool ParseBool(std::string_view cell) { return cell == "true" || cell == "TRUE"; }
    // The parts of an array cell, split at every semicolon.
    static std::vector<std::string_view> ArrayParts(std::string_view cell);
    // The field kind a column type names ("int", "float[]", ...); Other for any other name.
    static ModelFieldKind KindOfColumn(std::string_view type);
    // What an enumeration cell names: every space replaced by an underscore.
    static std::string EnumName(std::string_view cell);
};

}  // namespace Corvane::Utilities::Collections

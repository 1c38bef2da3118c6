#include "engine/settings/SettingsFile.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/NumberChars.h"
#include "engine/reflection/Json.h"

namespace engine {
namespace {

// Doubles below this magnitude round to a finite float; at or above it they round to infinity.
constexpr double kFloatOverflow = 0x1.ffffffp127;

// Keys in error texts are cut short so a hostile file cannot flood the log.
std::string Quote(std::string_view key) {
    const std::string_view shown = CutUtf8(key, 48);
    // Appended piece by piece: GCC 12 misreads `"'" + std::string(...)` as an overlapping copy.
    std::string quoted(1, '\'');
    quoted.append(shown);
    if (shown.size() < key.size()) quoted.append("...");
    quoted.push_back('\'');
    return quoted;
}

// JSON text of a string; the input is checked UTF-8, replacement only guards against misuse.
std::string JsonString(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Decimal text that reads back as exactly this float, as JSON number text. The reader goes
// through a double, so the shortest float digits can round twice and land on a neighbour
// (7.038531e-26 does); those floats are written with the digits of their exact double.
std::string FloatText(float value) {
    char digits[64];
    const auto written = FloatToChars(digits, digits + sizeof digits, value);
    double shortest = 0;
    const auto read = FloatFromChars(digits, written.ptr, shortest);  // unlike strtod, not locale-bound
    const bool readsBack =
        written.ec == std::errc{} && read.ec == std::errc{} &&
        BitCast<std::uint32_t>(static_cast<float>(shortest)) == BitCast<std::uint32_t>(value);
    // Printed as a double so the text always has a fraction or an exponent.
    return Json(readsBack ? shortest : static_cast<double>(value)).dump();
}

bool ReadInt(const Json& value, int& out) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (!value.is_number_integer()) return false;
    const auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(i);
    return true;
}

bool ReadFloat(const Json& value, float& out) {
    if (!value.is_number()) return false;
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= kFloatOverflow) return false;
    // Between the largest float and the overflow point the cast would be undefined; it rounds down.
    constexpr float kMax = std::numeric_limits<float>::max();
    if (std::fabs(d) > static_cast<double>(kMax)) {
        out = std::signbit(d) ? -kMax : kMax;
    } else {
        out = static_cast<float>(d);
    }
    return true;
}

SettingsParseResult Fail(std::string reason) {
    SettingsParseResult result;
    result.error = std::move(reason);
    return result;
}

SettingsParseResult Parse(std::string_view text) {
    Json root;
    std::string syntaxError;
    if (!ParseJson(text, root, syntaxError)) return Fail("it is not valid JSON (" + syntaxError + ")");
    if (!root.is_object()) return Fail("it is not a JSON object");

    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer())
        return Fail("it has no whole-number format version");
    if (!version->is_number_unsigned() ||
        version->get<std::uint64_t>() != static_cast<std::uint64_t>(kSettingsFileVersion)) {
        return Fail("its format version " + JsonPreview(*version) + " is not " +
                    std::to_string(kSettingsFileVersion));
    }
    const auto values = root.find("values");
    if (values == root.end() || !values->is_object()) return Fail("it has no \"values\" object");

    SettingsParseResult result;
    for (const auto& [key, entry] : values->items()) {
        if (key.empty()) return Fail("an entry has an empty key");
        if (!IsValidUtf8(key)) return Fail("a key is not valid UTF-8");
        if (!entry.is_object()) return Fail("entry " + Quote(key) + " is not an object");
        const auto type = entry.find("type");
        if (type == entry.end() || !type->is_string()) return Fail("entry " + Quote(key) + " has no type");
        const std::string& typeName = type->get_ref<const std::string&>();
        const bool known = typeName == "int" || typeName == "float" || typeName == "string";
        if (!known) {
            result.skippedKeys.push_back(key);
            continue;
        }
        const auto value = entry.find("value");
        if (value == entry.end()) return Fail("entry " + Quote(key) + " has no value");
        if (typeName == "int") {
            int i = 0;
            if (!ReadInt(*value, i)) return Fail("entry " + Quote(key) + " is not a 32-bit integer");
            result.values.insert_or_assign(key, i);
        } else if (typeName == "float") {
            float f = 0;
            if (!ReadFloat(*value, f)) return Fail("entry " + Quote(key) + " is not a finite float");
            result.values.insert_or_assign(key, f);
        } else {
            if (!value->is_string() || !IsValidUtf8(value->get_ref<const std::string&>())) {
                return Fail("entry " + Quote(key) + " is not UTF-8 text");
            }
            result.values.insert_or_assign(key, value->get<std::string>());
        }
    }
    result.ok = true;
    return result;
}

}  // namespace

SettingsParseResult ParseSettingsFile(std::string_view text) {
    try {
        return Parse(text);
    } catch (const std::exception& e) {
        // Only resource exhaustion gets here; the parser itself reports malformed text without throwing.
        return Fail(std::string("it could not be read (") + e.what() + ")");
    }
}

std::string WriteSettingsFile(const SettingValues& values) {
    std::string out = "{\n  \"version\": " + std::to_string(kSettingsFileVersion) + ",\n  \"values\": {";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!IsStorableSetting(key, value)) continue;
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += JsonString(key);
        out += ": {\"type\": ";
        if (const int* i = std::get_if<int>(&value)) {
            out += "\"int\", \"value\": " + std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            out += "\"float\", \"value\": " + FloatText(*f);
        } else {
            out += "\"string\", \"value\": " + JsonString(std::get<std::string>(value));
        }
        out += "}";
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned lead = *p++;
        if (lead < 0x80) continue;
        int extra = 0;
        std::uint32_t code = 0;
        std::uint32_t min = 0;
        if ((lead & 0xE0u) == 0xC0u) {
            extra = 1, code = lead & 0x1Fu, min = 0x80;
        } else if ((lead & 0xF0u) == 0xE0u) {
            extra = 2, code = lead & 0x0Fu, min = 0x800;
        } else if ((lead & 0xF8u) == 0xF0u) {
            extra = 3, code = lead & 0x07u, min = 0x10000;
        } else {
            return false;  // a continuation byte or 0xF8..0xFF cannot start a sequence
        }
        if (end - p < extra) return false;
        for (int i = 0; i < extra; ++i) {
            const unsigned next = *p++;
            if ((next & 0xC0u) != 0x80u) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

bool IsStorableSetting(std::string_view key, const SettingValue& value) {
    if (key.empty() || !IsValidUtf8(key)) return false;
    if (const float* f = std::get_if<float>(&value)) return std::isfinite(*f);
    if (const std::string* s = std::get_if<std::string>(&value)) return IsValidUtf8(*s);
    return true;
}

}  // namespace engine

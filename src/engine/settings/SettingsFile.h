#pragma once
// The settings file format, apart from any file system, so it can be checked on
// arbitrary bytes:
//
//   {
//     "version": 1,
//     "values": {
//       "isFirstOpening": { "type": "int", "value": 0 },
//       "languagePicked": { "type": "string", "value": "Italian" }
//     }
//   }
//
// Keys are written sorted, so the same values always give the same bytes.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One stored value: an integer, a float or a text.
using SettingValue = std::variant<int, float, std::string>;
// Stored values by key, in key order.
using SettingValues = std::map<std::string, SettingValue, std::less<>>;

// The format version this build writes and reads.
inline constexpr int kSettingsFileVersion = 1;

struct SettingsParseResult {
    bool ok = false;
    // Why the text was refused when `ok` is false; a short phrase for a log line.
    std::string error;
    SettingValues values;
    // Keys of well-formed entries whose type this build does not know; they were left out.
    std::vector<std::string> skippedKeys;
};

// Reads settings file text. Never throws: damaged, truncated or hostile text gives
// `ok == false` with a reason. Entries of an unknown type are skipped, not fatal.
SettingsParseResult ParseSettingsFile(std::string_view text);

// Writes the values as settings file text that ParseSettingsFile reads back unchanged.
// Values must satisfy IsStorableSetting; others are left out.
std::string WriteSettingsFile(const SettingValues& values);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Whether a key and value can be stored and read back exactly: a non-empty UTF-8 key,
// a finite float, UTF-8 text.
bool IsStorableSetting(std::string_view key, const SettingValue& value);

}  // namespace engine

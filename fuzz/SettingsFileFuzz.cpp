// Feeds arbitrary bytes to the settings file reader. The reader must never crash,
// and whatever it accepts must survive a write and a second read unchanged.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/settings/SettingsFile.h"

namespace {

bool SameValues(const engine::SettingValues& a, const engine::SettingValues& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        if (const float* f = std::get_if<float>(&ia->second)) {
            // Compared as bits: the text must bring back the very same float, sign of zero included.
            if (std::bit_cast<std::uint32_t>(*f) != std::bit_cast<std::uint32_t>(std::get<float>(ib->second)))
                return false;
        } else if (ia->second != ib->second) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::SettingsParseResult first = engine::ParseSettingsFile(text);
    if (!first.ok) {
        if (first.error.empty()) std::abort();  // a refusal must say why
        return 0;
    }
    const std::string written = engine::WriteSettingsFile(first.values);
    const engine::SettingsParseResult second = engine::ParseSettingsFile(written);
    if (!second.ok || !second.skippedKeys.empty() || !SameValues(first.values, second.values)) {
        std::fprintf(stderr, "settings text did not read back unchanged:\n%s\n", written.c_str());
        std::abort();
    }
    if (engine::WriteSettingsFile(second.values) != written)
        std::abort();  // the same values give the same bytes
    return 0;
}

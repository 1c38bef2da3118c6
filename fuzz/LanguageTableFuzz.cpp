// Feeds arbitrary bytes to the language table: first straight to the row reader, whose
// cells must always be valid UTF-8 whatever the bytes and read as the literal line-by-line
// reading does; then as the table file of a LocalizationSystem, which must load it into the
// same key -> texts table, pick a language and look texts up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/ReadContext.h"
#include "localization/ByteReader.h"
#include "localization/LocalizationSystem.h"
#include "support/FuzzSupport.h"
// The line-by-line reading the tests hold the reader to.
#include "../tests/localization/ReferenceRowReader.h"

namespace {

using Corvane::Utilities::ByteReader;
using Corvane::Utilities::Localization::LocalizationSystem;

constexpr const char* kTablePath = "Localization/Fuzz";

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned int low = 0x80;
        unsigned int high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            const unsigned int min = k == 1 ? low : 0x80;
            const unsigned int max = k == 1 ? high : 0xBF;
            if (next < min || next > max) return false;
        }
        i += length;
    }
    return true;
}

using Rows = std::vector<std::vector<std::string>>;
using Table = std::map<std::string, std::vector<std::string>>;

void ReadEveryRow(std::string_view bytes, const Rows& expected) {
    ByteReader reader(bytes);
    ByteReader viewer(bytes);
    std::vector<std::string_view> views;
    std::size_t row = 0;
    while (const std::vector<std::string>* cells = reader.ReadCSV()) {
        for (std::size_t cell = 0; cell < cells->size(); ++cell) {
            if (!IsValidUtf8((*cells)[cell])) {
                std::fprintf(stderr, "row %zu, cell %zu of the table is not valid UTF-8\n", row, cell);
                std::abort();
            }
        }
        if (row >= expected.size() || *cells != expected[row]) {
            std::fprintf(stderr, "row %zu differs from the line-by-line reading\n", row);
            std::abort();
        }
        if (!viewer.ReadCells(views) ||
            !std::equal(views.begin(), views.end(), cells->begin(), cells->end())) {
            std::fprintf(stderr, "row %zu: ReadCells and ReadCSV differ\n", row);
            std::abort();
        }
        ++row;
    }
    if (row != expected.size() || viewer.ReadCells(views)) {
        std::fprintf(stderr, "the reader stopped after %zu rows, the line-by-line reading after %zu\n", row,
                     expected.size());
        std::abort();
    }
}

// The loaded table holds exactly the keys and texts of the line-by-line reading.
void CheckTable(const LocalizationSystem::Table& table, const Table& expected) {
    bool same = table.size() == expected.size();
    for (auto it = expected.begin(); same && it != expected.end(); ++it) {
        const auto texts = table.Find(it->first);
        same = texts.has_value() && texts->size() == it->second.size();
        for (std::size_t j = 0; same && j < texts->size(); ++j)
            same = (*texts)[j] == it->second[j];
    }
    if (!same) {
        std::fprintf(stderr,
                     "the loaded table differs from the line-by-line reading (%zu keys, %zu expected)\n",
                     table.size(), expected.size());
        std::abort();
    }
}

// Get's answer for `texts` worked out plainly: the language's text, else the cascading
// language's, when not empty, else the default cascading language's, else nothing.
std::optional<std::string> ExpectedText(const std::vector<std::string>& texts, int language, int cascading,
                                        int fallback) {
    const auto has = [&](int j) { return j >= 0 && static_cast<std::size_t>(j) < texts.size(); };
    if (has(language) && !texts[static_cast<std::size_t>(language)].empty())
        return texts[static_cast<std::size_t>(language)];
    if (has(cascading) && !texts[static_cast<std::size_t>(cascading)].empty())
        return texts[static_cast<std::size_t>(cascading)];
    if (has(fallback)) return texts[static_cast<std::size_t>(fallback)];
    return std::nullopt;
}

// Every key's lookup in the languages set now gives what its texts say.
void CheckLookups(LocalizationSystem& system, const Table& expected) {
    const int language = system.IndexOfLanguage(system.Language());
    const int cascading = system.IndexOfLanguage(system.CascadingLanguage());
    const int fallback = system.IndexOfLanguage(system.DefaultCascadingLanguage());
    for (const auto& [key, texts] : expected) {
        const auto found = system.Get(key);
        if ((found ? std::optional<std::string>(*found) : std::nullopt) !=
            ExpectedText(texts, language, cascading, fallback)) {
            std::fprintf(stderr, "Get gives the wrong text for a key (columns %d, %d, %d)\n", language,
                         cascading, fallback);
            std::abort();
        }
    }
}

// The system the tables load into: made once, as making and destroying an object per input
// costs more than most tables take to read.
LocalizationSystem& System() {
    static engine::ObjectHandle handle;
    if (auto* alive = dynamic_cast<LocalizationSystem*>(engine::ObjectTable::Resolve(handle))) return *alive;
    engine::SceneObject& object = engine::SceneObject::Create("LanguageTable");
    auto& system = object.AddComponent<LocalizationSystem>();
    engine::ReadContext context;
    if (!system.Type()
             ->FindField("dictionaryFileName")
             ->read(static_cast<engine::Object*>(&system), engine::Json(kTablePath), context)) {
        std::fprintf(stderr, "the fuzz harness could not set dictionaryFileName: %s\n",
                     context.Error().c_str());
        std::abort();
    }
    handle = system.Handle();
    return system;
}

void LoadAsTable(std::string_view bytes, const Table& expected) {
    // The store hands the system this text as the table file's; the text kind reads a file's
    // bytes unchanged, so writing the file for every input would only cost time.
    fuzzsupport::Store().Add(kTablePath, std::make_unique<engine::TextAsset>(std::string(bytes)));
    LocalizationSystem& system = System();
    // Every input starts from the default languages, whatever the one before chose.
    system.SetLanguage(std::string());
    system.SetCascadingLanguage(std::string());

    system.LoadDictionary();
    CheckTable(system.Dictionary(), expected);
    const std::vector<std::string> languages = system.KnownLanguages();
    CheckLookups(system, expected);
    // A few languages, each with another as the cascading one: every change picks the texts again.
    for (std::size_t l = 0; l < languages.size() && l < 3; ++l) {
        system.SetLanguage(languages[l]);
        system.SetCascadingLanguage(languages[(l + 1) % languages.size()]);
        CheckLookups(system, expected);
    }
    if (!languages.empty()) system.SetLanguage(languages.front());
    for (const char* key : {"HELLO", "KEY", "", "LONELY"})
        (void)system.Get(key);
    if (!system.Dictionary().empty()) (void)system.Get((*system.Dictionary().begin()).key);
    (void)system.Format("HELLO", {"a", "b"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzzsupport::SharedEngine();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Rows rows = testsupport::ReferenceRows(bytes);
    ReadEveryRow(bytes, rows);
    LoadAsTable(bytes, testsupport::ReferenceTable(rows));
    return 0;
}

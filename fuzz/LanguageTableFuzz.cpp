// Feeds arbitrary bytes to the language table: first straight to the row reader, whose
// cells must always be valid UTF-8 whatever the bytes; then as the table file of a
// LocalizationSystem, which must load it, pick a language and look texts up.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/ReadContext.h"
#include "localization/ByteReader.h"
#include "localization/LocalizationSystem.h"
#include "support/FuzzSupport.h"

namespace {

using Corvane::Utilities::ByteReader;
using Corvane::Utilities::Localization::LocalizationSystem;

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

void ReadEveryRow(std::string_view bytes) {
    ByteReader reader(bytes);
    std::size_t row = 0;
    while (const std::vector<std::string>* cells = reader.ReadCSV()) {
        for (std::size_t cell = 0; cell < cells->size(); ++cell) {
            if (!IsValidUtf8((*cells)[cell])) {
                std::fprintf(stderr, "row %zu, cell %zu of the table is not valid UTF-8\n", row, cell);
                std::abort();
            }
        }
        ++row;
    }
}

void LoadAsTable(std::string_view bytes) {
    engine::ResourceStore& store = fuzzsupport::Store();
    const std::filesystem::path file = store.Root() / "Localization" / "Fuzz.csv";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The store caches the table by path; without this every input would see the first one.
    engine::Resources::Current()->UnloadAll();

    engine::SceneObject& object = engine::SceneObject::Create("LanguageTable");
    auto& system = object.AddComponent<LocalizationSystem>();
    engine::ReadContext context;
    if (!system.Type()
             ->FindField("dictionaryFileName")
             ->read(static_cast<engine::Object*>(&system), engine::Json("Localization/Fuzz"), context)) {
        std::fprintf(stderr, "the fuzz harness could not set dictionaryFileName: %s\n",
                     context.Error().c_str());
        std::abort();
    }

    system.LoadDictionary();
    const std::vector<std::string> languages = system.KnownLanguages();
    if (!languages.empty()) system.SetLanguage(languages.front());
    for (const char* key : {"HELLO", "KEY", "", "LONELY"})
        (void)system.Get(key);
    if (!system.Dictionary().empty()) (void)system.Get(system.Dictionary().begin()->first);
    (void)system.Format("HELLO", {"a", "b"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzzsupport::SharedEngine();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadEveryRow(bytes);
    LoadAsTable(bytes);
    fuzzsupport::ClearWorld();
    return 0;
}

#pragma once
// The language table: every translatable text by key, in every language, and the
// current language. The table is a comma-separated text asset whose first row names
// the languages; a lookup falls back from the current language to the cascading
// language, then to the default cascading language, when a cell is empty.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"
#include "localization/LanguageTable.h"

namespace Corvane::Utilities::Localization {

class CascadingLanguageCalculator;

class LocalizationSystem : public engine::Component {
    REFLECTED_TYPE(LocalizationSystem);

public:
    // The name of its scene object and of its template under "Prefabs/".
    static constexpr const char* PrefabName = "LocalizationSystem";

    // The shared instance: the object named "LocalizationSystem", or a persistent copy of the
    // template; null when neither exists.
    static LocalizationSystem* Instance();
    static bool IsInstanceCreated();
    static void CreateInstanceIfNeeded();

    // The current language (the default one while none is set).
    const std::string& Language();
    // Sets the language, then tells every LanguageChanged listener (also when it did not change).
    void SetLanguageAndNotify(const std::string& value);
    // Sets the language without telling anyone.
    void SetLanguage(const std::string& value);
    // The current cascading language, determined when not set.
    const std::string& CascadingLanguage();
    // Stores the cascading language as given.
    void SetCascadingLanguage(const std::string& value);
    std::string DetermineCascadingLanguage();

    // Told when the language is set through SetLanguageAndNotify.
    engine::Callback<> LanguageChanged;

    // Key to texts; views into it last until the table is loaded again.
    using Table = LanguageTable;
    const Table& Dictionary();
    const std::vector<std::string>& KnownLanguages();
    // (Re)loads the table from `dictionaryFileName`.
    void LoadDictionary();

    // The text of `key` in the current language, with the fallbacks; nothing for an unknown key
    // (and when no fallback language has a cell for it). A view into the table: it lasts until the
    // table is loaded again.
    std::optional<std::string_view> Get(std::string_view key);
    // `Get(key)` with {0}, {1}, ... replaced by the parameters ({{ and }} stand for braces);
    // an unknown key gives an empty text.
    std::string Format(const std::string& key, const std::vector<std::string>& parameters);
    // `pattern` with {0}, {1}, ... replaced by the parameters and {{, }} by single braces; a
    // placeholder without its parameter is kept as written.
    static std::string FormatText(std::string_view pattern, const std::vector<std::string>& parameters);

    void UpdateLanguageIndicesIfNeeded();
    int IndexOfLanguage(const std::string& value);
    // values[index] when it exists; nothing otherwise.
    static std::optional<std::string_view> TryGetValue(const LanguageTable::Texts* values, int index);

    const std::string& DictionaryFileName() const { return dictionaryFileName; }
    const std::string& DefaultLanguage() const { return defaultLanguage; }
    const std::string& DefaultCascadingLanguage() const { return defaultCascadingLanguage; }

private:
    static engine::Ref<LocalizationSystem>& SharedInstance();

    std::string dictionaryFileName;
    std::string defaultLanguage;
    std::string defaultCascadingLanguage;
    engine::Ref<CascadingLanguageCalculator> cascadingLanguageCalculator;
    std::string language;
    std::string cascadingLanguage;
    int languageIndex = -1;
    int cascadingLanguageIndex = -1;
    int defaultCascadingLanguageIndex = -1;
    bool languageIndicesUpdated = false;
    Table dictionary;
    std::vector<std::string> knownLanguages;
    bool loaded = false;
    engine::Ref<const engine::TextAsset> reportedTable;  // the file whose faults were last told
};

}  // namespace Corvane::Utilities::Localization

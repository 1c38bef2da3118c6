/*
 * Keeps one shared table of texts by key and language and answers lookups in the current language
 * with two fallbacks. A table file is read row by row into a LanguageTable, with the header row
 * giving the language names. Language changes only clear a flag. The next Get turns the names into
 * column numbers, loading the table if need be, and hands those columns to the table before it
 * reads the key. FormatText then fills numbered placeholders in the text found.
 */
#include "localization/LocalizationSystem.h"

#include <algorithm>
#include <span>
#include <string>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "localization/ByteReader.h"
#include "localization/CascadingLanguageCalculator.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities::Localization {

// The reference lives inside the function, so it is constructed on the first call and does not
// depend on the order in which statics of different files start up.
engine::Ref<LocalizationSystem>& LocalizationSystem::SharedInstance() {
    static engine::Ref<LocalizationSystem> instance;
    return instance;
}

// If the shared reference still tests false after the load, the next call tries the load again.
LocalizationSystem* LocalizationSystem::Instance() {
    if (!IsInstanceCreated()) SharedInstance() = SingletonUtility::LoadSingleton<LocalizationSystem>(PrefabName);
    return SharedInstance().Get();
}

bool LocalizationSystem::IsInstanceCreated() { return static_cast<bool>(SharedInstance()); }

void LocalizationSystem::CreateInstanceIfNeeded() { Instance(); }

const std::string& LocalizationSystem::Language() {
    if (language.empty()) SetLanguage(defaultLanguage);
    return language;
}

// An empty value selects defaultLanguage. The fallback is worked out after `language` is set
// because the calculator is asked about the new language; this replaces a fallback given earlier
// through SetCascadingLanguage.
void LocalizationSystem::SetLanguage(const std::string& value) {
    language = value.empty() ? defaultLanguage : value;
    cascadingLanguage = DetermineCascadingLanguage();
    languageIndicesUpdated = false;
}

void LocalizationSystem::SetLanguageAndNotify(const std::string& value) {
    SetLanguage(value);
    // Comes after the switch, so code run by this call that looks up a text already gets the new
    // language.
    LanguageChanged();
}

const std::string& LocalizationSystem::CascadingLanguage() {
    if (cascadingLanguage.empty()) {
        cascadingLanguage = DetermineCascadingLanguage();
        languageIndicesUpdated = false;
    }
    return cascadingLanguage;
}

void LocalizationSystem::SetCascadingLanguage(const std::string& value) {
    cascadingLanguage = value;
    languageIndicesUpdated = false;
}

// A non-empty answer from the calculator wins; with no calculator, or an empty answer, the default
// applies. It reads the `language` field as it stands and does not fill it in first.
std::string LocalizationSystem::DetermineCascadingLanguage() {
    if (CascadingLanguageCalculator* calculator = cascadingLanguageCalculator.Get()) {
        std::string answer = calculator->DetermineCascadingLanguage(language);
        if (!answer.empty()) return answer;
    }
    return defaultCascadingLanguage;
}

const LocalizationSystem::Table& LocalizationSystem::Dictionary() {
    if (!loaded) LoadDictionary();
    return dictionary;
}

const std::vector<std::string>& LocalizationSystem::KnownLanguages() {
    // Unlike Dictionary, this loads again as long as no language is known, so a table that becomes
    // available later is picked up.
    if (!loaded || knownLanguages.empty()) LoadDictionary();
    return knownLanguages;
}

void LocalizationSystem::LoadDictionary() {
    dictionary = Table();
    // With the columns Get uses now, so that each key's text is chosen as it is stored.
    dictionary.SetPreferredColumns(languageIndex, cascadingLanguageIndex, defaultCascadingLanguageIndex);
    knownLanguages.clear();
    // Set before anything can fail, so Dictionary does not retry a missing or faulty table on each
    // call.
    loaded = true;
    const auto* table = engine::Resources::Load<engine::TextAsset>(dictionaryFileName);
    if (table == nullptr) return;
    const std::string& text = table->Text();
    ByteReader reader(text);
    // A table that lacks its languages is loaded again and again; its faults are told once.
    bool report = reportedTable.Get() != table;
    reportedTable = table;
    const auto warn = [&](const std::string& what) {
        if (report) engine::Log::Warning("LocalizationSystem: the table " + dictionaryFileName + " " + what);
    };
    if (report) {
        // Rows read from bytes that are no text say nothing more worth telling.
        const std::string fault = reader.TextFault();
        if (!fault.empty()) {
            warn(fault);
            // Silences the later warnings for this load, but the rows are still read and stored.
            report = false;
        }
    }
    // After the reading, however it ended: what it met on the way.
    const auto reportEnd = [&] {
        if (reader.UnclosedQuote() != ByteReader::kNone) {
            warn("ends inside the quoted cell opened on line " +
                 std::to_string(reader.LineOf(reader.UnclosedQuote())) +
                 " (its closing quote is missing); the row from line " +
                 std::to_string(reader.LineOf(reader.RowStart())) + " on is not loaded");
        }
        if (reader.FirstInvalidUtf8() != ByteReader::kNone) {
            warn("has bytes that are not UTF-8 (the first on line " +
                 std::to_string(reader.LineOf(reader.FirstInvalidUtf8())) +
                 "); they read as U+FFFD, so save the table as UTF-8");
        }
    };
    std::vector<std::string_view> cells;
    if (!reader.ReadCells(cells)) {
        if (reader.UnclosedQuote() == ByteReader::kNone)
            warn("is empty (it holds no row); it has no languages and no texts");
        reportEnd();
        return;
    }
    if (cells.size() < 2) {
        warn("names no language in its first row; it has no languages and no texts");
        reportEnd();
        return;
    }
    // The key's column is left out here and in the Assign below, so both count alike: with
    // KEY,English,Italian, Italian is language 1 and its text, cell 2 of a row, is text 1. The
    // names are copied into strings because `cells` is refilled for each row.
    knownLanguages.assign(cells.begin() + 1, cells.end());
    // About one key per line: the index and the store are sized once, up front.
    dictionary.Reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, text.size());
    while (reader.ReadCells(cells)) {
        if (cells.size() < 2) {  // a key without texts ends the table
            warn("has a row without texts on line " + std::to_string(reader.LineOf(reader.RowStart())) +
                 "; it and the rows after it are not loaded");
            break;
        }
        // A repeated key takes the later row's texts. On failure the rows already stored stay
        // usable.
        if (!dictionary.Assign(cells[0], std::span<const std::string_view>(cells).subspan(1))) {
            engine::Log::Error("LocalizationSystem: the table " + dictionaryFileName +
                               " is too large; the rows after " + std::to_string(dictionary.size()) +
                               " keys are not loaded");
            break;
        }
    }
    reportEnd();
}

void LocalizationSystem::UpdateLanguageIndicesIfNeeded() {
    if (languageIndicesUpdated) return;
    // Language() comes first because it may fill an empty `language`, which the fallback is
    // derived from. Both getters can clear the flag, so it is set only after all three columns are
    // known.
    languageIndex = IndexOfLanguage(Language());
    cascadingLanguageIndex = IndexOfLanguage(CascadingLanguage());
    defaultCascadingLanguageIndex = IndexOfLanguage(defaultCascadingLanguage);
    languageIndicesUpdated = true;
}

// Gives the zero-based language column, or -1 for an empty or unknown name or a table without
// languages. LanguageTable treats a negative column as absent.
int LocalizationSystem::IndexOfLanguage(const std::string& value) {
    if (knownLanguages.empty()) LoadDictionary();
    if (knownLanguages.empty() || value.empty()) return -1;
    auto it = std::find(knownLanguages.begin(), knownLanguages.end(), value);
    return it == knownLanguages.end() ? -1 : static_cast<int>(it - knownLanguages.begin());
}

// A row may hold fewer texts than the header has languages, and the table's operator[] checks no
// bounds, so the index is tested here. An empty text is still returned as a text.
std::optional<std::string_view> LocalizationSystem::TryGetValue(const LanguageTable::Texts* values,
                                                                int index) {
    if (values == nullptr || index < 0 || static_cast<std::size_t>(index) >= values->size())
        return std::nullopt;
    return (*values)[static_cast<std::size_t>(index)];
}

// With columns 1, 0, 0, a row holding "Hello" and an empty text gives "Hello".
std::optional<std::string_view> LocalizationSystem::Get(std::string_view key) {
    UpdateLanguageIndicesIfNeeded();
    if (!loaded) LoadDictionary();
    // The table keeps each key's text in the current language with the fallbacks applied (the
    // first of the three columns whose text is not empty, else the last column's text), so a
    // lookup reads one slot; a change of the columns works every key's text out again.
    dictionary.SetPreferredColumns(languageIndex, cascadingLanguageIndex, defaultCascadingLanguageIndex);
    // The view points into the table's own text store, so use or copy it before the dictionary is
    // loaded again.
    return dictionary.FindPreferred(key);
}

// An unknown key formats as an empty string.
std::string LocalizationSystem::Format(const std::string& key, const std::vector<std::string>& parameters) {
    return FormatText(Get(key).value_or(std::string_view()), parameters);
}

// With the parameter "3", the pattern "{0} of {{1}}" becomes "3 of {1}". Inserted parameters are
// not scanned for placeholders themselves.
std::string LocalizationSystem::FormatText(std::string_view pattern, const std::vector<std::string>& parameters) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Tested before placeholders, so a doubled brace yields one literal brace. A single
        // closing brace is copied as it is.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
        } else if (c == '{') {
            const std::size_t close = pattern.find('}', i);
            const std::string_view number =
                close == std::string_view::npos ? std::string_view() : pattern.substr(i + 1, close - i - 1);
            std::size_t index = 0;
            // At most five digits are accepted, which keeps the index at 99999 or below. "{}" and
            // "{0:N2}" do not qualify.
            bool digits = !number.empty() && number.size() < 6;
            for (std::size_t k = 0; digits && k < number.size(); ++k) {
                digits = number[k] >= '0' && number[k] <= '9';
                // For a character that is no digit this value is meaningless, but `digits` is then
                // false, which ends the loop and keeps the index from being used.
                index = index * 10 + static_cast<std::size_t>(number[k] - '0');
            }
            if (digits && index < parameters.size()) {
                out += parameters[index];
                // The loop's own increment then steps past the closing brace.
                i = close;
            } else {
                // Only the brace is copied and scanning goes on right behind it, so a later
                // placeholder still works: "{a{0}}" with "3" gives "{a3}".
                out += c;  // not a placeholder it can fill: kept as written
            }
        } else {
            out += c;
        }
    }
    return out;
}

REGISTER_COMPONENT(CascadingLanguageCalculator, "Corvane.Utilities.Localization.CascadingLanguageCalculator") {
    type.Doc("Picks the fallback language for a language (an extension point; none is built in).");
}

// The content checks look up this type name and "dictionaryFileName" as literal strings in the
// content's JSON, so a rename here must be made there too. "language" is likewise the name under
// which they register the check of a value against the table's header.
REGISTER_COMPONENT(LocalizationSystem, "Corvane.Utilities.Localization.LocalizationSystem") {
    type.Doc("The language table: every text by key and language, and the current language.")
        .Field("dictionaryFileName", &LocalizationSystem::dictionaryFileName)
        .Refers("text")
        .Field("defaultLanguage", &LocalizationSystem::defaultLanguage)
        .Refers("language")
        .Field("defaultCascadingLanguage", &LocalizationSystem::defaultCascadingLanguage)
        .Refers("language")
        .Field("cascadingLanguageCalculator", &LocalizationSystem::cascadingLanguageCalculator)
        .Operation("SetLanguage", &LocalizationSystem::SetLanguage)
        .Refers("language")
        .Operation("SetLanguageAndNotify", &LocalizationSystem::SetLanguageAndNotify)
        .Refers("language")
        .Operation("SetCascadingLanguage", &LocalizationSystem::SetCascadingLanguage)
        .Operation("LoadDictionary", &LocalizationSystem::LoadDictionary);
}

}  // namespace Corvane::Utilities::Localization

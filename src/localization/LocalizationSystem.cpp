#include "localization/LocalizationSystem.h"

#include <algorithm>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/reflection/Registration.h"
#include "localization/ByteReader.h"
#include "localization/CascadingLanguageCalculator.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities::Localization {

engine::Ref<LocalizationSystem>& LocalizationSystem::SharedInstance() {
    static engine::Ref<LocalizationSystem> instance;
    return instance;
}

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

void LocalizationSystem::SetLanguage(const std::string& value) {
    language = value.empty() ? defaultLanguage : value;
    languageIndicesUpdated = false;
    cascadingLanguage = DetermineCascadingLanguage();
    languageIndicesUpdated = false;
}

void LocalizationSystem::SetLanguageAndNotify(const std::string& value) {
    SetLanguage(value);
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
    if (!loaded || knownLanguages.empty()) LoadDictionary();
    return knownLanguages;
}

void LocalizationSystem::LoadDictionary() {
    dictionary.clear();
    knownLanguages.clear();
    loaded = true;
    const auto* table = engine::Resources::Load<engine::TextAsset>(dictionaryFileName);
    if (table == nullptr) return;
    // One bucket per row from the start: no rehashing while loading, short chains when looking up.
    const std::string& text = table->Text();
    dictionary.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    ByteReader reader(text);
    const std::vector<std::string>* header = reader.ReadCSV();
    if (header == nullptr || header->size() < 2) return;
    knownLanguages.assign(header->begin() + 1, header->end());
    while (const std::vector<std::string>* row = reader.ReadCSV()) {
        if (row->size() < 2) break;  // a key without texts ends the table
        // The row list is refilled by the next read, so its cells can be moved out.
        dictionary[std::move((*row)[0])] = std::vector<std::string>(std::make_move_iterator(row->begin() + 1),
                                                                   std::make_move_iterator(row->end()));
    }
}

void LocalizationSystem::UpdateLanguageIndicesIfNeeded() {
    if (languageIndicesUpdated) return;
    languageIndex = IndexOfLanguage(Language());
    cascadingLanguageIndex = IndexOfLanguage(CascadingLanguage());
    defaultCascadingLanguageIndex = IndexOfLanguage(defaultCascadingLanguage);
    languageIndicesUpdated = true;
}

int LocalizationSystem::IndexOfLanguage(const std::string& value) {
    if (knownLanguages.empty()) LoadDictionary();
    if (knownLanguages.empty() || value.empty()) return -1;
    auto it = std::find(knownLanguages.begin(), knownLanguages.end(), value);
    return it == knownLanguages.end() ? -1 : static_cast<int>(it - knownLanguages.begin());
}

const std::string* LocalizationSystem::TryGetValue(const std::vector<std::string>* values, int index) {
    if (values == nullptr || index < 0 || static_cast<std::size_t>(index) >= values->size()) return nullptr;
    return &(*values)[static_cast<std::size_t>(index)];
}

const std::string* LocalizationSystem::Get(const std::string& key) {
    UpdateLanguageIndicesIfNeeded();
    if (!loaded) LoadDictionary();
    auto it = dictionary.find(key);
    if (it == dictionary.end()) return nullptr;
    const std::vector<std::string>* texts = &it->second;
    if (const std::string* text = TryGetValue(texts, languageIndex); text != nullptr && !text->empty()) return text;
    if (const std::string* text = TryGetValue(texts, cascadingLanguageIndex); text != nullptr && !text->empty()) {
        return text;
    }
    return TryGetValue(texts, defaultCascadingLanguageIndex);
}

std::string LocalizationSystem::Format(const std::string& key, const std::vector<std::string>& parameters) {
    const std::string* found = Get(key);
    const std::string pattern = found != nullptr ? *found : std::string();
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
        } else if (c == '{') {
            const std::size_t close = pattern.find('}', i);
            const std::string number = close == std::string::npos ? "" : pattern.substr(i + 1, close - i - 1);
            if (!number.empty() && std::all_of(number.begin(), number.end(), [](char d) { return d >= '0' && d <= '9'; }) &&
                number.size() < 6 && static_cast<std::size_t>(std::stoi(number)) < parameters.size()) {
                out += parameters[static_cast<std::size_t>(std::stoi(number))];
                i = close;
            } else {
                out += c;  // not a placeholder it can fill: kept as written
            }
        } else {
            out += c;
        }
    }
    return out;
}

REGISTER_COMPONENT(CascadingLanguageCalculator, "Corvane.Utilities.Localization.CascadingLanguageCalculator") {}

REGISTER_COMPONENT(LocalizationSystem, "Corvane.Utilities.Localization.LocalizationSystem") {
    type.Field("dictionaryFileName", &LocalizationSystem::dictionaryFileName)
        .Field("defaultLanguage", &LocalizationSystem::defaultLanguage)
        .Field("defaultCascadingLanguage", &LocalizationSystem::defaultCascadingLanguage)
        .Field("cascadingLanguageCalculator", &LocalizationSystem::cascadingLanguageCalculator)
        .Operation("SetLanguage", &LocalizationSystem::SetLanguage)
        .Operation("SetLanguageAndNotify", &LocalizationSystem::SetLanguageAndNotify)
        .Operation("SetCascadingLanguage", &LocalizationSystem::SetCascadingLanguage)
        .Operation("LoadDictionary", &LocalizationSystem::LoadDictionary);
}

}  // namespace Corvane::Utilities::Localization

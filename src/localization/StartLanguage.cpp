/*
 * Settles the language a story starts in and reports why. ChooseStartLanguage, registered with
 * engine::StoryLanguage during static initialisation, takes an explicitly requested language if
 * the table knows it and otherwise leaves the choice to ApplyStartUpLanguage. Both ways set the
 * language on the shared table, notify its listeners and leave a pick in the settings for later
 * starts.
 */
#include "localization/StartLanguage.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/backends/headless/StoryLanguage.h"
#include "engine/device/Device.h"
#include "engine/reflection/Suggest.h"
#include "engine/settings/Settings.h"
#include "localization/LocalizationSystem.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities::Localization {
namespace {

std::string ListOf(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

bool ChooseStartLanguage(const std::optional<std::string>& requested, engine::StoryLanguage::Choice& choice,
                         std::string& error) {
    const std::string prefab = std::string(SingletonUtility::PrefabFolder) + LocalizationSystem::PrefabName;
    // Without the template, Instance() is not called at all and the table counts as missing.
    LocalizationSystem* table = SingletonUtility::LoadFromResources(LocalizationSystem::PrefabName) != nullptr
                                    ? LocalizationSystem::Instance()
                                    : nullptr;
    if (table == nullptr) {
        // With nothing requested, a missing table is no failure: the call succeeds and leaves
        // choice untouched.
        if (!requested) return true;
        error = "the language " + *requested + " cannot be set: the content has no language table (" +
                prefab + " with a LocalizationSystem)";
        return false;
    }
    const std::vector<std::string>& known = table->KnownLanguages();
    const auto knows = [&known](const std::string& name) {
        return std::find(known.begin(), known.end(), name) != known.end();
    };
    if (requested) {
        // As a pick in the menu's language overlay: a language the table has, then stored.
        if (!knows(*requested)) {
            error = "the language table " + table->DictionaryFileName() + " has no language '" + *requested +
                    "' (it has " + ListOf(known) + ")" +
                    engine::DidYouMean(*requested, std::vector<std::string_view>(known.begin(), known.end()));
            return false;
        }
        // Reached only after the check above, so an unknown name changes neither the table nor the
        // settings.
        table->SetLanguageAndNotify(*requested);
        engine::Settings::SetString(kLanguagePickedKey, *requested);
        choice.reason = "--language";
    } else {
        choice.reason = ApplyStartUpLanguage(*table);
    }
    choice.language = table->Language();
    return true;
}

}  // namespace

std::string ApplyStartUpLanguage(LocalizationSystem& table) {
    if (engine::Settings::HasKey(kLanguagePickedKey)) {
        table.SetLanguageAndNotify(engine::Settings::GetString(kLanguagePickedKey));
        return "the stored \"languagePicked\"";
    }
    const std::vector<std::string>& known = table.KnownLanguages();
    const std::string system = engine::Device::SystemLanguageName();
    const bool knows = std::find(known.begin(), known.end(), system) != known.end();
    table.SetLanguageAndNotify(knows ? system : kFallbackLanguage);
    // Storing the result makes the next start take the branch above, so a later change of the
    // device's language has no effect. With a device set to French and a table of English and
    // Italian, Italian is set, stored and then reused.
    engine::Settings::SetString(kLanguagePickedKey, table.Language());
    return knows ? "the device's system language, now stored as \"languagePicked\""
                 : "the device's system language " + system +
                       " is not in the table; the menu's fallback, now stored as \"languagePicked\"";
}

namespace {

// The constant exists only so that its initialiser runs the registration.
const bool registered = [] {
    engine::StoryLanguage::Register(ChooseStartLanguage);
    return true;
}();

}  // namespace
}  // namespace Corvane::Utilities::Localization

/*
 * Registers one language's menu art for authoring and lists the languages it can be made for. The
 * asset only holds data; the menu reads it through the getters.
 */
#include "shell/LocalizedMenuAssetFile.h"

#include "engine/reflection/Registration.h"
#include "localization/LocalizationSystem.h"

namespace Corvane::Brambleton {

// Returns a copy of the table's list, or an empty list when there is no table.
std::vector<std::string> LocalizedMenuAssetFile::KnownLanguages() const {
    Utilities::Localization::LocalizationSystem* table = Utilities::Localization::LocalizationSystem::Instance();
    return table != nullptr ? table->KnownLanguages() : std::vector<std::string>{};
}

REGISTER_DATA_ASSET(LocalizedMenuAssetFile, "Corvane.Brambleton.LocalizedMenuAssetFile") {
    // Refers qualifies the field just before it, so it must stay behind "language". Positions 1
    // and 2 are where the menu's title slides end; 3 and 4 are applied directly before those
    // titles are scaled in.
    type.Doc("The menu's title and button art for one language, applied when that language is chosen.")
        .Field("language", &LocalizedMenuAssetFile::language)
        .Refers("language")
        .Field("languageButtonColor", &LocalizedMenuAssetFile::languageButtonColor)
        .Field("languageContentSprite", &LocalizedMenuAssetFile::languageContentSprite)
        .Field("playButtonSprite", &LocalizedMenuAssetFile::playButtonSprite)
        .Field("title_1", &LocalizedMenuAssetFile::title_1)
        .Field("title_2", &LocalizedMenuAssetFile::title_2)
        .Field("popupPlayButtonSprite", &LocalizedMenuAssetFile::popupPlayButtonSprite)
        .Field("title_1Pos", &LocalizedMenuAssetFile::title_1Pos)
        .Field("title_2Pos", &LocalizedMenuAssetFile::title_2Pos)
        .Field("title_3Pos", &LocalizedMenuAssetFile::title_3Pos)
        .Field("title_4Pos", &LocalizedMenuAssetFile::title_4Pos);
}

}  // namespace Corvane::Brambleton

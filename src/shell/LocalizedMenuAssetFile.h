#pragma once
// The menu art of one language: the two title images and where the four title images sit, the
// language button's colour and image, and the images of the two play buttons. The menu keeps
// one per language and applies the one whose language matches the table's.

#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Sprite.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class LocalizedMenuAssetFile : public engine::DataAsset {
    REFLECTED_TYPE(LocalizedMenuAssetFile);

public:
    // The language-table column this art is for (matched exactly, letter case included).
    const std::string& Language() const { return language; }
    engine::Color LanguageButtonColor() const { return languageButtonColor; }
    engine::Sprite* LanguageContentSprite() const { return languageContentSprite.Get(); }
    engine::Sprite* PlayButtonSprite() const { return playButtonSprite.Get(); }
    engine::Sprite* Title_1() const { return title_1.Get(); }
    engine::Sprite* Title_2() const { return title_2.Get(); }
    engine::Sprite* PopupPlayButtonSprite() const { return popupPlayButtonSprite.Get(); }
    engine::Vector2 Title_1Pos() const { return title_1Pos; }
    engine::Vector2 Title_2Pos() const { return title_2Pos; }
    engine::Vector2 Title_3Pos() const { return title_3Pos; }
    engine::Vector2 Title_4Pos() const { return title_4Pos; }

private:
    // The table's languages, offered to authors when they pick `language`; nothing reads it at
    // run time.
    std::vector<std::string> KnownLanguages() const;

    std::string language;
    engine::Color languageButtonColor = engine::Color::White;
    engine::Ref<engine::Sprite> languageContentSprite;
    engine::Ref<engine::Sprite> playButtonSprite;
    engine::Ref<engine::Sprite> title_1;
    engine::Ref<engine::Sprite> title_2;
    engine::Ref<engine::Sprite> popupPlayButtonSprite;
    engine::Vector2 title_1Pos;
    engine::Vector2 title_2Pos;
    engine::Vector2 title_3Pos;
    engine::Vector2 title_4Pos;
};

}  // namespace Corvane::Brambleton

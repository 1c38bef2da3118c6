#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "localization/LocalizationSystem.h"
#include "support/EngineFixture.h"

using Corvane::Utilities::Localization::LocalizationSystem;

namespace {

// The story that ships: its language table and its voice-over clips must agree.
class BundledContentTest : public testsupport::EngineTest {
protected:
    BundledContentTest() {
        engine.AddModule<engine::ResourcesModule>(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content");
    }
};

TEST_F(BundledContentTest, EveryNarrationKeyHasItsTextsAndClipsInEveryLanguage) {
    LocalizationSystem* table = LocalizationSystem::Instance();
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> languages = table->KnownLanguages();
    ASSERT_GE(languages.size(), 2u);
    EXPECT_EQ(languages[0], "English");
    EXPECT_EQ(languages[1], "Italian");
    int narration = 0;
    for (const auto& [name, texts] : table->Dictionary()) {
        const std::string key(name);
        if (key.size() < 3 || key[0] != 'S' || key[2] != '_') continue;
        ++narration;
        for (std::size_t i = 0; i < languages.size(); ++i) {
            SCOPED_TRACE(key + " " + languages[i]);
            ASSERT_GT(texts.size(), i);
            EXPECT_FALSE(texts[i].empty());
            const auto* clip = engine::Resources::Load<engine::AudioClip>("Audio/" + key + "_" + languages[i]);
            ASSERT_NE(clip, nullptr);
            EXPECT_GT(clip->Length(), 0.5f);
        }
    }
    EXPECT_GE(narration, 16);
    table->SetLanguage("Italian");
    ASSERT_TRUE(table->Get("S1_INTRO").has_value());
    EXPECT_EQ(*table->Get("S1_INTRO"), "Buongiorno, Bosco di Brambleton!");
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace

#include "localization/LocalizedLabel.h"

#include "engine/events/Delegate.h"
#include "localization/LocalizationSystem.h"

namespace Corvane::Utilities::Localization {

void LocalizedLabel::OnEnable() {
    // Before the first frame the first-frame step does the refresh: doing it here too would show
    // the text twice in one frame.
    if (mStarted) OnLocalize();
    AddToLocalizationEvents();
}

void LocalizedLabel::Start() {
    mStarted = true;
    OnLocalize();
}

void LocalizedLabel::OnDestroy() {
    RemoveFromLocalizationEvents();
}

void LocalizedLabel::AddToLocalizationEvents() {
    LocalizationSystem* table = LocalizationSystem::Instance();
    if (table == nullptr) return;
    const auto listener = engine::Bind<>(this, &LocalizedLabel::Refresh);
    table->LanguageChanged -= listener;
    table->LanguageChanged += listener;
}

void LocalizedLabel::RemoveFromLocalizationEvents() {
    // Labels die in the same teardown as the table: a table made now would outlive its scene.
    if (!LocalizationSystem::IsInstanceCreated()) return;
    LocalizationSystem::Instance()->LanguageChanged -= engine::Bind<>(this, &LocalizedLabel::Refresh);
}

std::optional<std::string_view> LocalizedLabel::Lookup(std::string_view text) {
    LocalizationSystem* table = LocalizationSystem::Instance();
    if (table == nullptr) return std::nullopt;
    return table->Get(text);
}

std::optional<std::string_view> LocalizedLabel::TextToShow(const std::string* displayText) {
    // Taken once: afterwards the display shows the translation, which must not become the key.
    if (key.empty() && displayText != nullptr) key = *displayText;
    if (key.empty()) return std::nullopt;
    return Lookup(key);
}

}  // namespace Corvane::Utilities::Localization

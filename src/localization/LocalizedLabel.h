#pragma once
// What every localized label shares: it shows its key's text on its first frame, again on every
// language change (also while disabled) and again when re-enabled, until it is destroyed. The
// kinds differ only in the display they drive (OnLocalize).

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace Corvane::Utilities::Localization {

class LocalizedLabel : public engine::Component {
public:
    // Shows the key's text in the current language; a key without text leaves the display as it is.
    virtual void OnLocalize() = 0;

    // Subscribes OnLocalize to the table's LanguageChanged (once, however often it is called);
    // makes the table's instance when there is none yet.
    void AddToLocalizationEvents();
    // Unsubscribes, without making the table's instance when there is none.
    void RemoveFromLocalizationEvents();

    // Whether the first-frame step has run.
    bool Started() const { return mStarted; }

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

protected:
    // The key's text in the current language with its fallbacks; nothing without a table.
    static std::optional<std::string_view> Lookup(std::string_view key);
    // The key's text to show: the key is `displayText` while none is set; nothing when there is
    // still no key or the table has no text for it.
    std::optional<std::string_view> TextToShow(const std::string* displayText);

    std::string key;
    bool mStarted = false;

private:
    void Refresh() { OnLocalize(); }
};

}  // namespace Corvane::Utilities::Localization

#pragma once
// The language a story starts in: the menu's start-up choice (the stored pick, else the
// device's system language when the table has it, else Italian, then stored), made on the
// menu's first frame or, when a story scene starts without the menu, before the first scene.

#include <string>

namespace Corvane::Utilities::Localization {

class LocalizationSystem;

// The stored-settings key of the picked language.
inline constexpr const char* kLanguagePickedKey = "languagePicked";
// The language chosen when the device's is not in the table.
inline constexpr const char* kFallbackLanguage = "Italian";

// Applies the start-up choice to `table` (and stores it when nothing was stored); returns why
// that language was taken, for the log.
std::string ApplyStartUpLanguage(LocalizationSystem& table);

}  // namespace Corvane::Utilities::Localization

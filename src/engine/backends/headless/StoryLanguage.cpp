/*
 * Holds the one process-wide language chooser and routes language requests through it. Apply asks
 * Choose, which hands the decision to the registered chooser, so registration has to come before
 * the first Apply; until then a run without a requested language succeeds with an empty choice.
 */
#include "engine/backends/headless/StoryLanguage.h"

#include "engine/log/Log.h"

namespace engine {
namespace {

// Built on the first call, so a Register made during static initialization finds it ready.
StoryLanguage::Chooser& Registered() {
    static StoryLanguage::Chooser chooser;
    return chooser;
}

}  // namespace

void StoryLanguage::Register(Chooser chooser) {
    Registered() = std::move(chooser);
}

bool StoryLanguage::Choose(const std::optional<std::string>& requested, Choice& choice, std::string& error) {
    // Cleared first, so no earlier values remain when no chooser is set.
    choice = Choice{};
    if (Registered()) return Registered()(requested, choice, error);
    if (!requested) return true;
    error = "this build has no language table to play '" + *requested + "' with";
    return false;
}

bool StoryLanguage::Apply(const std::optional<std::string>& requested, std::string& error, Choice* chosen) {
    Choice choice;
    if (!Choose(requested, choice, error)) {
        if (requested) error = "--language " + *requested + ": " + error;
        return false;
    }
    // Told before the line is logged, so that what watches the log knows the language already.
    if (chosen != nullptr) *chosen = choice;
    if (!choice.language.empty()) Log::Info("The story plays in " + choice.language + " (" + choice.reason + ")");
    return true;
}

}  // namespace engine

#include "engine/backends/headless/StoryLanguage.h"

namespace engine {
namespace {

StoryLanguage::Chooser& Registered() {
    static StoryLanguage::Chooser chooser;
    return chooser;
}

}  // namespace

void StoryLanguage::Register(Chooser chooser) { Registered() = std::move(chooser); }

bool StoryLanguage::Choose(const std::optional<std::string>& requested, Choice& choice, std::string& error) {
    choice = Choice{};
    if (Registered()) return Registered()(requested, choice, error);
    if (!requested) return true;
    error = "this build has no language table to play '" + *requested + "' with";
    return false;
}

}  // namespace engine

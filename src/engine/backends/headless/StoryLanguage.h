#pragma once
// How a run (and the player) picks the story's language before the first scene, the way the
// menu does at start-up, so that a story scene played on its own speaks the language it would
// after the menu. The subsystem of the language table registers the choice; content without a
// table has nothing to choose.

#include <functional>
#include <optional>
#include <string>

namespace engine {

class StoryLanguage {
public:
    struct Choice {
        std::string language;  // empty: the content has no language table
        std::string reason;    // why this one ("--language", "the stored \"languagePicked\"", ...)
    };
    // Picks and applies the language; `requested` is one asked for by name (--language), else the
    // stored or the device's language decides. False with `error` for a name the table lacks.
    using Chooser =
        std::function<bool(const std::optional<std::string>& requested, Choice& choice, std::string& error)>;

    // Sets the chooser; the last registration wins.
    static void Register(Chooser chooser);
    // Runs the registered chooser; without one, true with an empty choice (or false for a request).
    static bool Choose(const std::optional<std::string>& requested, Choice& choice, std::string& error);
    // Chooses and logs "The story plays in <language> (<why>)"; false with `error` ("--language
    // NAME: why not") when the requested language cannot be played.
    // `chosen`, when given, receives the choice.
    static bool Apply(const std::optional<std::string>& requested, std::string& error, Choice* chosen = nullptr);
};

}  // namespace engine

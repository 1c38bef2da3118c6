/*
 * Turns a JSON script into a list of steps ordered by time. LoadPlayScript reads and parses the
 * file, checks its outer shape and passes each entry to ReadStep, which validates it and fills one
 * PlayStep. The first bad entry ends the load, and its message gains the file path and the entry's
 * position on the way out.
 */
#include "engine/backends/desktop/PlayScript.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FileBytes.h"
#include "engine/reflection/Json.h"

namespace engine {
namespace {

constexpr std::uintmax_t kMaxScriptBytes = 4u * 1024u * 1024u;

// The tests run left to right, so the elements are read as numbers only once the value is known to
// be an array of two numbers.
bool IsPair(const Json& value) {
    return value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number() &&
           std::isfinite(value[0].get<double>()) && std::isfinite(value[1].get<double>());
}

bool ReadStep(const Json& entry, PlayStep& step, std::string& error) {
    // Infinite and NaN times are refused along with negative ones; the sort in LoadPlayScript
    // needs times that compare consistently.
    if (!entry.is_object() || !entry.contains("at") || !entry["at"].is_number() ||
        !std::isfinite(entry["at"].get<double>()) || entry["at"].get<double>() < 0) {
        error = "a step is { \"at\": seconds (0 or more), <action>: value }";
        return false;
    }
    step.at = entry["at"].get<double>();
    // With "at" known to be present, a size of 2 leaves exactly one other member, so the loop
    // below sets the step's kind once.
    if (entry.size() != 2) {
        error =
            "a step has \"at\" and exactly one action (key, type, click, turn, closeViewer, focus, close)";
        return false;
    }
    for (const auto& [key, value] : entry.items()) {
        if (key == "at") continue;
        if (key == "key") {
            const auto code = value.is_string() ? KeyCodeFromName(value.get<std::string>()) : std::nullopt;
            if (!code || *code == KeyCode::None) {
                error = "\"key\" takes a key name such as \"Escape\", \"Space\", \"A\" or \"F1\"";
                return false;
            }
            step.kind = PlayStep::Kind::Key;
            step.key = *code;
        } else if (key == "type") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                error = "\"type\" takes the text to type";
                return false;
            }
            step.kind = PlayStep::Kind::Type;
            step.text = value.get<std::string>();
        } else if (key == "click" || key == "turn") {
            if (!IsPair(value)) {
                error = "\"" + key + "\" takes two numbers, [x, y]";
                return false;
            }
            step.kind = key == "click" ? PlayStep::Kind::Click : PlayStep::Kind::Turn;
            step.x = value[0].get<float>();
            step.y = value[1].get<float>();
        } else if (key == "focus") {
            if (!value.is_boolean()) {
                error = "\"focus\" takes true (the window gets the focus) or false (it loses it)";
                return false;
            }
            step.kind = PlayStep::Kind::Focus;
            step.focused = value.get<bool>();
        } else if (key == "closeViewer" || key == "close") {
            // false is an error here, not a step that does nothing.
            if (value != true) {
                error = "\"" + key + "\" takes true";
                return false;
            }
            step.kind = key == "close" ? PlayStep::Kind::Close : PlayStep::Kind::CloseViewer;
        } else {
            error = "unknown action \"" + key + "\" (key, type, click, turn, closeViewer, focus, close)";
            return false;
        }
    }
    return true;
}

}  // namespace

bool LoadPlayScript(const std::filesystem::path& file, std::vector<PlayStep>& steps, std::string& error) {
    std::string text;
    if (!ReadFileBytes(file, kMaxScriptBytes, text, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& e) {
        error = file.string() + ": JSON syntax error: " + e.what();
        return false;
    }
    if (!document.is_object() || !document.contains("steps") || !document["steps"].is_array()) {
        error = file.string() + ": a script is { \"steps\": [ { \"at\": 1.0, \"key\": \"Escape\" }, ... ] }";
        return false;
    }
    // Cleared only now, so a file that cannot be read or parsed leaves the caller's list as it
    // was. A bad entry further down leaves the steps before it in the list, still unsorted, so use
    // the list only after true.
    steps.clear();
    const Json& list = document["steps"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        PlayStep step;
        std::string why;
        if (!ReadStep(list[i], step, why)) {
            // The index counts from 0 in file order: a fault in the second entry is reported at
            // /steps/1.
            error = file.string() + ": /steps/" + std::to_string(i) + ": " + why;
            return false;
        }
        steps.push_back(step);
    }
    // Stable, so steps with equal times keep their file order: a click at 2.0, a key at 1.0 and a
    // type at 2.0 become key, click, type.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const PlayStep& a, const PlayStep& b) { return a.at < b.at; });
    return true;
}

}  // namespace engine

/*
 * Reads lens settings from JSON over values the caller already holds. FromFile loads and parses
 * the text, then leaves the checks to FromJson and puts the file's name before its message. The
 * result is written only after every key has passed, so a failure leaves the caller's values as
 * they were.
 */
#include "engine/render/gpu/ViewerParams.h"

#include <array>
#include <cmath>

#include "engine/assets/FileBytes.h"

namespace engine {

bool ViewerParams::FromJson(const Json& json, ViewerParams& out, std::string& error) {
    if (!json.is_object()) {
        error = "viewer parameters are a JSON object such as { \"eyeSeparation\": 0.064 }";
        return false;
    }
    struct Field {
        const char* key;
        float ViewerParams::*member;
        float min;
        float max;
    };
    // Both limits are allowed values. A new parameter needs a row here, the array size raised and
    // its name added to the unknown-key message below.
    static constexpr std::array<Field, 5> kFields = {{{"eyeSeparation", &ViewerParams::eyeSeparation, 0.0f, 0.2f},
                                                      {"fieldOfView", &ViewerParams::fieldOfView, 0.0f, 170.0f},
                                                      {"k1", &ViewerParams::k1, -2.0f, 4.0f},
                                                      {"k2", &ViewerParams::k2, -2.0f, 4.0f},
                                                      {"lensScale", &ViewerParams::lensScale, 0.1f, 4.0f}}};
    // Starting from the current values keeps those whose keys are absent; an empty object succeeds
    // and changes nothing.
    ViewerParams read = out;
    for (const auto& [key, value] : json.items()) {
        const Field* field = nullptr;
        for (const Field& f : kFields) {
            if (key == f.key) field = &f;
        }
        if (field == nullptr) {
            error = "unknown viewer parameter '" + key + "' (known: eyeSeparation, fieldOfView, k1, k2, lensScale)";
            return false;
        }
        // The finite test is needed for NaN, which would pass both range comparisons because each
        // is false for it.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < field->min ||
            value.get<double>() > field->max) {
            error = "the viewer parameter '" + key + "' must be a number from " + std::to_string(field->min) + " to " +
                    std::to_string(field->max);
            return false;
        }
        read.*(field->member) = value.get<float>();
    }
    out = read;
    return true;
}

bool ViewerParams::FromFile(const std::filesystem::path& file, ViewerParams& out, std::string& error) {
    constexpr std::uintmax_t kMaxBytes = 1024u * 1024u;
    std::string text;
    Json json;
    std::string reason;
    // Parsing is skipped when reading fails, so `reason` comes from the step that failed.
    if (!ReadFileBytes(file, kMaxBytes, text, reason) || !ParseJson(text, json, reason)) {
        error = "cannot read the viewer file '" + file.string() + "' as JSON: " + reason;
        return false;
    }
    if (!FromJson(json, out, reason)) {
        error = "the viewer file '" + file.string() + "': " + reason;
        return false;
    }
    return true;
}

}  // namespace engine

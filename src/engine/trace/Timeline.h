#pragma once
// A story's pacing at a glance: the trace of a run drawn on a time axis as an SVG picture.
// One lane each for the scenes, the narration (with its text), other sounds, event-hook calls,
// gaze (which lookable object was looked at, and how long), claps, stored settings and the
// warnings and errors of the log. A hook call repeated on consecutive frames (an activation
// that fires every frame it is looked at) is drawn as one span.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflection/Json.h"

namespace engine {

struct TimelineOptions {
    std::string title;              // shown above the axis
    double pixelsPerSecond = 40;    // horizontal scale
    // The words of a narration clip ("Audio/S1_INTRO_English"), or empty when the clip is no
    // narration; clips with words go to the narration lane, the others to the sounds lane.
    std::function<std::string(std::string_view clip)> narrationText;
};

// Draws the trace events (one JSON object each, as the trace file holds them, in order).
std::string DrawTimeline(const std::vector<Json>& events, const TimelineOptions& options);

}  // namespace engine

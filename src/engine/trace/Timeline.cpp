/*
 * Turns a list of trace events into the text of one SVG picture. DrawTimeline feeds the events in
 * order to a TimelineBuilder, whose Add makes each one an item on a lane, extends or closes an
 * earlier item, or drops it. Draw comes last, once the end time is known: it closes what is still
 * open, stacks overlapping items into rows and writes the shapes from back to front. Open scenes,
 * hook calls and gazes are remembered as indexes into the item list, because references into it
 * would break as it grows.
 */
#include "engine/trace/Timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

namespace engine {
namespace {

// The order here is the order of the lanes from top to bottom. The values index kLaneNames and the
// per-lane arrays, so a new lane needs its name at the same position, and Count must stay last.
enum class Lane { Scenes, Narration, Sounds, Hooks, Gaze, Claps, Settings, Problems, Count };

constexpr std::array<const char*, static_cast<std::size_t>(Lane::Count)> kLaneNames = {
    "Scenes", "Narration", "Sounds", "Hooks", "Gaze", "Claps", "Settings", "Problems"};

// The picture's measures, in pixels.
constexpr double kLeft = 96;        // room for the lane names
constexpr double kRight = 240;      // room for labels that run past the last second
constexpr double kTop = 56;         // title and time axis
constexpr double kRowHeight = 18;
constexpr double kLaneGap = 10;
constexpr double kCharWidth = 6.4;  // an 11 px sans-serif character, on average
constexpr double kMarkerWidth = 3;
constexpr std::size_t kLongestLabel = 90;

// Push fills the first six fields by position, so their order must match the initializer there.
struct Item {
    Lane lane;
    double start = 0;
    double end = 0;  // equal to start for a moment (a marker)
    std::string label;
    std::string detail;   // the tooltip
    std::string style;    // a class of the style sheet
    // Used for hook calls only: the frame of the latest call merged into this item.
    std::int64_t lastFrame = 0;
    int row = 0;
};

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 has no place for most control characters, even escaped.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Characters, not bytes, of UTF-8 text: what decides how wide a label is drawn.
std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the bit pattern 10xxxxxx, so counting the other bytes
        // counts code points: a two-byte letter counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Shortened(std::string text) {
    if (CharacterCount(text) <= kLongestLabel) return text;
    std::size_t chars = 0;
    std::size_t cut = 0;
    for (; cut < text.size(); ++cut) {
        // Stops at the first byte of character 90, so 89 whole characters remain, no character is
        // split, and the ellipsis brings the label to 90.
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && ++chars > kLongestLabel - 1) break;
    }
    return text.substr(0, cut) + "\xE2\x80\xA6";  // …
}

std::string Number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string ClockText(double seconds) {
    // Rounding comes before the split into minutes and seconds, so 59.6 becomes 60 and reads
    // "1:00", not "0:60".
    const int whole = static_cast<int>(std::lround(seconds));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", whole / 60, whole % 60);
    return buffer;
}

std::string Text(const Json& event, const char* field) {
    const auto it = event.find(field);
    if (it == event.end()) return {};
    // A value that is not a string comes back as its JSON text, so a count of 3 reads "3"; a
    // missing field gives an empty string.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// "#id/Corvane.Brambleton.Storyteller.PlayNextVoiceOver" reads as "Storyteller.PlayNextVoiceOver".
std::string OperationName(const std::string& call) {
    std::string name = call.substr(call.rfind('/') == std::string::npos ? 0 : call.rfind('/') + 1);
    const std::size_t last = name.rfind('.');
    // A name without a dot stays whole. The test for 0 also keeps last - 1 below from wrapping
    // round to the largest size.
    if (last == std::string::npos || last == 0) return name;
    const std::size_t before = name.rfind('.', last - 1);
    return before == std::string::npos ? name : name.substr(before + 1);
}

class TimelineBuilder {
public:
    explicit TimelineBuilder(const TimelineOptions& options) : options_(options) {}

    void Add(const Json& event) {
        if (!event.is_object()) return;
        const std::string kind = Text(event, "event");
        const double time = event.value("time", 0.0);
        const std::int64_t frame = event.value("frame", std::int64_t{0});
        // Done before the kind is looked at, so an event that draws nothing, such as a log entry
        // below warning level, still extends the axis.
        end_ = std::max(end_, time);
        if (kind == "scene-loaded") {
            const std::string mode = Text(event, "mode");
            if (mode == "single") CloseScene(time);
            // A band is opened by a single load, or by any load while no band is open; other loads
            // become markers inside the band. Forest loaded single at 0, Props additive at 2 and
            // Cave single at 10 give a Forest band from 0 to 10, a "+ Props" marker at 2 and a
            // Cave band from 10.
            if (mode == "single" || openScene_ < 0) {
                // Taken before the push, so the size is the index the new item is about to get.
                openScene_ = static_cast<int>(items_.size());
                Push(Lane::Scenes, time, Text(event, "scene"), "loaded " + Text(event, "scene") + " (" + mode + ")",
                     "scene");
            } else {
                Push(Lane::Scenes, time, "+ " + Text(event, "scene"), "loaded " + Text(event, "scene") + " (" + mode + ")",
                     "mark");
            }
        } else if (kind == "clip-played") {
            const std::string clip = Text(event, "clip");
            const double length = event.value("length", 0.0);
            // Without a narrationText function every clip counts as a sound.
            const std::string words = options_.narrationText ? options_.narrationText(clip) : std::string();
            const std::string name = clip.substr(clip.rfind('/') == std::string::npos ? 0 : clip.rfind('/') + 1);
            // The reference is good only until the next push, so the end is set right away.
            Item& item = words.empty() ? Push(Lane::Sounds, time, name, clip + " on " + Text(event, "object"), "sound")
                                       : Push(Lane::Narration, time, words, clip, "voice");
            // No event closes a clip, so its bar simply runs for the stated length.
            item.end = time + length;
        } else if (kind == "hook-call") {
            const std::string call = Text(event, "call");
            const std::string object = Text(event, "object");
            // The control character between the parts keeps different pairs apart: "ab" with "c"
            // and "a" with "bc" would otherwise share a key.
            const std::string key = call + "\x1F" + object;
            const auto open = openHooks_.find(key);
            // The same call on the same object joins its span if at most one frame has passed
            // since the last one: after frame 12, a call in frame 12 or 13 extends the item, and
            // one in frame 14 starts a new item.
            if (open != openHooks_.end() && items_[open->second].lastFrame + 1 >= frame) {
                Item& item = items_[open->second];
                item.end = time;
                item.lastFrame = frame;
                return;
            }
            Item& item = Push(Lane::Hooks, time, OperationName(call), call + " on " + object, "hook");
            item.lastFrame = frame;
            // Replaces the index of an older span of this key; that span stays in the list with
            // the end it had reached.
            openHooks_[key] = items_.size() - 1;
        } else if (kind == "gaze-started") {
            const std::string object = Text(event, "object");
            Push(Lane::Gaze, time, object, "looked at " + object, "gaze");
            // A second start without an end in between takes over the entry, and the earlier item
            // stays a marker.
            openGaze_[object] = items_.size() - 1;
        } else if (kind == "gaze-ended") {
            const auto open = openGaze_.find(Text(event, "object"));
            // An end whose start was not traced has no item to close.
            if (open == openGaze_.end()) return;
            items_[open->second].end = time;
            // A gaze from 3 s to 5.5 s adds " for 2.5 s" to the tooltip.
            items_[open->second].detail += " for " + Number(time - items_[open->second].start) + " s";
            openGaze_.erase(open);
        } else if (kind == "clap-counted") {
            Push(Lane::Claps, time, "clap " + Text(event, "count"), "claps counted: " + Text(event, "count"), "clap");
        } else if (kind == "clap-fallback") {
            Push(Lane::Claps, time, "fallback", "the clap scene's fallback time ran out", "problem");
        } else if (kind == "setting-changed") {
            Push(Lane::Settings, time, Text(event, "key") + " = " + Text(event, "value"), "stored setting", "mark");
        } else if (kind == "log") {
            const std::string level = Text(event, "level");
            if (level != "warning" && level != "error") return;
            Push(Lane::Problems, time, Text(event, "message"), level + ": " + Text(event, "message"),
                 level == "error" ? "error" : "problem");
        } else if (kind == "url-opened") {
            Push(Lane::Settings, time, "link " + Text(event, "url"), "opened a link", "mark");
        }
    }

    std::string Draw() {
        // Ends must be settled before AssignRows, which reads them to find overlaps. Closing the
        // scene first also gives the last band its full width.
        CloseScene(end_);
        // A gaze that never ended lasts until the final event; its tooltip gets no duration.
        for (auto& [object, index] : openGaze_) items_[index].end = end_;
        const double width = kLeft + end_ * options_.pixelsPerSecond + kRight;
        std::array<double, static_cast<std::size_t>(Lane::Count)> laneTop{};
        double y = kTop;
        std::array<int, static_cast<std::size_t>(Lane::Count)> rows = AssignRows();
        for (std::size_t lane = 0; lane < laneTop.size(); ++lane) {
            laneTop[lane] = y;
            // A lane is as tall as its rows: with two rows it takes 2 * 18 + 10 = 46 px, so if the
            // first lane starts at 56 the next starts at 102.
            y += rows[lane] * kRowHeight + kLaneGap;
        }
        const double height = y + 8;
        std::string svg;
        svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
               Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) + "\">\n";
        svg += "<style>text{font:11px sans-serif;fill:#3b2f25}.lane{font-weight:bold}.title{font-size:14px;"
               "font-weight:bold}.tick{stroke:#d9cfc0}.major{stroke:#b9a98f}.scene{fill:#f3ead7}"
               ".scene2{fill:#e8f0dc}.voice{fill:#f6c45a}.sound{fill:#9cc7e8}.hook{fill:#b49fdc}"
               ".gaze{fill:#86c98a}.clap{fill:#e8845a}.mark{fill:#8d7b68}.problem{fill:#f0a030}"
               ".error{fill:#d8413a}</style>\n";
        svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fffdf7\"/>\n";
        svg += "<text class=\"title\" x=\"8\" y=\"18\">" + Escaped(options_.title) + "</text>\n";
        // SVG paints in document order, so the bands and then the axis are written before the
        // items, which would otherwise be covered.
        DrawScenes(svg, height);
        DrawAxis(svg, height);
        for (std::size_t lane = 0; lane < laneTop.size(); ++lane) {
            svg += "<text class=\"lane\" x=\"8\" y=\"" + Number(laneTop[lane] + 13) + "\">" + kLaneNames[lane] +
                   "</text>\n";
        }
        for (const Item& item : items_) {
            if (item.lane == Lane::Scenes && item.style == "scene") continue;  // drawn as bands
            const double x = X(item.start);
            const double top = laneTop[static_cast<std::size_t>(item.lane)] + item.row * kRowHeight;
            // A moment has no length and gets the 3 px minimum; at 40 px per second a 2 s item is
            // 80 px wide.
            const double w = std::max(kMarkerWidth, (item.end - item.start) * options_.pixelsPerSecond);
            svg += "<g><title>" + Escaped(item.detail) + " at " + Number(item.start) + " s</title>";
            svg += "<rect class=\"" + item.style + "\" x=\"" + Number(x) + "\" y=\"" + Number(top + 2) +
                   "\" width=\"" + Number(w) + "\" height=\"" + Number(kRowHeight - 4) + "\" rx=\"3\"/>";
            // The label of a wide item starts inside its bar, while that of a marker starts 3 px
            // to the right of it.
            svg += "<text x=\"" + Number(x + (w > kMarkerWidth ? 4 : 6)) + "\" y=\"" + Number(top + 13) + "\">" +
                   Escaped(Shortened(item.label)) + "</text></g>\n";
        }
        svg += "</svg>\n";
        return svg;
    }

private:
    // Adds an item that starts and ends at the given time; the caller may lengthen it through the
    // returned reference, but only before the next Push.
    Item& Push(Lane lane, double time, std::string label, std::string detail, std::string style) {
        items_.push_back(Item{lane, time, time, std::move(label), std::move(detail), std::move(style)});
        return items_.back();
    }

    // Does nothing to the items when no band is open, so it may be called before the first scene
    // and again in Draw.
    void CloseScene(double time) {
        if (openScene_ >= 0) items_[static_cast<std::size_t>(openScene_)].end = time;
        openScene_ = -1;
    }

    double X(double time) const { return kLeft + time * options_.pixelsPerSecond; }

    // Items of one lane that would overlap, labels included, go to rows below each other.
    std::array<int, static_cast<std::size_t>(Lane::Count)> AssignRows() {
        // For each lane, the x position in pixels up to which each of its rows is taken.
        std::array<std::vector<double>, static_cast<std::size_t>(Lane::Count)> rowEnds;
        std::vector<std::size_t> order(items_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The search below fills rows from left to right, so it needs the items by start time;
        // equal starts keep the order of their events. Only indexes are sorted, and items_ stays
        // in event order.
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return items_[a].start < items_[b].start; });
        for (const std::size_t index : order) {
            Item& item = items_[index];
            if (item.lane == Lane::Scenes && item.style == "scene") continue;
            const double left = X(item.start);
            const double right = std::max(X(item.end), left + kMarkerWidth) + 4;
            // The label may reach further than the bar. A 1 s item at 40 px per second has a bar
            // of 40 px, but a label of 10 characters needs 6 + 64 = 70 px; with the 6 px gap the
            // row is taken for 76 px, so an item starting 60 px later goes to another row.
            const double labelRight = left + 6 + static_cast<double>(CharacterCount(Shortened(item.label))) * kCharWidth;
            std::vector<double>& ends = rowEnds[static_cast<std::size_t>(item.lane)];
            // Takes the topmost row that is free at this x, and adds a row when none is.
            std::size_t row = 0;
            while (row < ends.size() && ends[row] > left) ++row;
            if (row == ends.size()) ends.push_back(0);
            ends[row] = std::max(right, labelRight) + 6;
            item.row = static_cast<int>(row);
        }
        std::array<int, static_cast<std::size_t>(Lane::Count)> rows{};
        // An empty lane still gets one row, which leaves room for its name.
        for (std::size_t lane = 0; lane < rows.size(); ++lane) rows[lane] = std::max<int>(1, static_cast<int>(rowEnds[lane].size()));
        return rows;
    }

    // Draws each scene as a band behind all lanes, from the top of the first lane to the bottom of
    // the picture. The counter alternates two colours so that neighbouring scenes can be told
    // apart.
    void DrawScenes(std::string& svg, double height) const {
        int band = 0;
        for (const Item& item : items_) {
            if (item.lane != Lane::Scenes || item.style != "scene") continue;
            const double x = X(item.start);
            const double w = std::max(kMarkerWidth, (item.end - item.start) * options_.pixelsPerSecond);
            svg += "<g><title>" + Escaped(item.detail) + " at " + Number(item.start) + " s</title><rect class=\"" +
                   std::string(band++ % 2 == 0 ? "scene" : "scene2") + "\" x=\"" + Number(x) + "\" y=\"" +
                   Number(kTop) + "\" width=\"" + Number(w) + "\" height=\"" + Number(height - kTop) + "\"/>";
            svg += "<text class=\"lane\" x=\"" + Number(x + 4) + "\" y=\"" + Number(kTop + 13) + "\">" +
                   Escaped(item.label) + "</text></g>\n";
        }
    }

    void DrawAxis(std::string& svg, double height) const {
        const double y = kTop - 6;
        // Rounded up so that, at a tick a second, the axis reaches past the last event: an end of
        // 12.3 s gives ticks up to 13.
        const int seconds = static_cast<int>(std::ceil(end_));
        // A tick a second when they are far enough apart, else every five.
        const int step = options_.pixelsPerSecond >= 8 ? 1 : 5;
        for (int s = 0; s <= seconds; s += step) {
            // Every fifth second gets a line down the whole picture and a clock label. With a step
            // of 5 all ticks are of this kind.
            const bool major = s % 5 == 0;
            svg += "<line class=\"" + std::string(major ? "major" : "tick") + "\" x1=\"" + Number(X(s)) + "\" y1=\"" +
                   Number(major ? y - 4 : y) + "\" x2=\"" + Number(X(s)) + "\" y2=\"" + Number(major ? height : y + 4) +
                   "\"/>\n";
            if (major) {
                svg += "<text x=\"" + Number(X(s) + 2) + "\" y=\"" + Number(y - 6) + "\">" + ClockText(s) + "</text>\n";
            }
        }
    }

    // Held by reference, so the options must outlive the builder; DrawTimeline uses both within
    // one call.
    const TimelineOptions& options_;
    std::vector<Item> items_;
    std::map<std::string, std::size_t> openHooks_;
    std::map<std::string, std::size_t> openGaze_;
    int openScene_ = -1;
    double end_ = 0;
};

}  // namespace

std::string DrawTimeline(const std::vector<Json>& events, const TimelineOptions& options) {
    TimelineBuilder builder(options);
    // The order matters: merging hook calls, pairing gaze starts with ends and closing scenes all
    // depend on what came before.
    for (const Json& event : events) builder.Add(event);
    return builder.Draw();
}

}  // namespace engine

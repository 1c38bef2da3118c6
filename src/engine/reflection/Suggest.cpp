/*
 * Finds the candidate nearest to a mistyped name by edit distance and phrases it as a message
 * ending. Qualified names are also compared by their last part, and a match too far from the input
 * is dropped, giving an empty string.
 */
#include "engine/reflection/Suggest.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edit distance ignoring case, with a transposition counting as one edit.
std::size_t Distance(std::string_view a, std::string_view b) {
    // Three rows are enough: a swap of neighbours looks two rows back, everything else one.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // "fdae" against "fade" costs 1 here instead of 2.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // Rotates the rows; what is left in current is stale and gets overwritten from index 0.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::string_view LastPart(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates) {
    if (name.empty()) return {};
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : candidates) {
        // A qualified type name written by its last part alone ("Storyteller") is meant exactly.
        std::size_t distance = LastPart(candidate) == name && candidate != name ? 0 : Distance(name, candidate);
        // The extra 1 ranks a near miss on the last part behind an equally near full name.
        if (LastPart(candidate) != candidate) distance = std::min(distance, Distance(name, LastPart(candidate)) + 1);
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // "Storytler" is 2 edits from the last part of "X.Storyteller", so 3 in all, and nine letters
    // allow 3. Short names still get 2.
    const std::size_t allowed = std::max<std::size_t>(2, name.size() / 3);
    // A name that is itself the best candidate gets no suggestion.
    return bestDistance <= allowed && best != name ? std::string(best) : std::string();
}

std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates) {
    const std::string closest = ClosestName(name, candidates);
    return closest.empty() ? std::string() : "; did you mean \"" + closest + "\"?";
}

}  // namespace engine

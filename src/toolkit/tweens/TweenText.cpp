#include "toolkit/tweens/TweenText.h"

#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

namespace {

// Characters are counted as code points, so a cut never splits one in two.
std::size_t CodePointCount(const std::string& s) {
    std::size_t count = 0;
    for (const char c : s) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    }
    return count;
}

// The byte offset where code point `n` begins (the size for n past the end).
std::size_t OffsetOfCodePoint(const std::string& s, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0u) != 0x80u) {
            if (seen == n) return i;
            ++seen;
        }
    }
    return s.size();
}

// The pattern with {0} and {1} replaced; the parts are inserted as they are, never read as
// placeholders themselves.
std::string Fill(const std::string& pattern, const std::string& shown, const std::string& hidden) {
    std::string out;
    out.reserve(pattern.size() + shown.size() + hidden.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 3, "{0}") == 0) {
            out += shown;
            i += 2;
        } else if (pattern.compare(i, 3, "{1}") == 0) {
            out += hidden;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

engine::Text* TweenText::Label() {
    if (!cached) {
        cached = true;
        text = GetComponent<engine::Text>();
    }
    return text.Get();
}

std::string TweenText::Value() {
    engine::Text* label = Label();
    return label != nullptr ? label->GetText() : std::string();
}

void TweenText::SetValue(std::string value) {
    if (engine::Text* label = Label()) label->SetText(std::move(value));
}

void TweenText::OnEnable() {
    if (engine::Text* label = Label()) label->SetSupportRichText(true);
}

void TweenText::OnUpdate(float eased, bool /*isFinished*/) {
    if (engine::Approximately(eased, 0)) {
        SetValue({});
    } else if (engine::Approximately(eased, 1)) {
        SetValue(to);
    } else {
        // Halves round to even, as the reveal was timed with.
        const auto shown = static_cast<std::size_t>(
            std::max(0.0f, std::nearbyint(static_cast<float>(CodePointCount(to)) * eased)));
        const std::size_t cut = OffsetOfCodePoint(to, shown);
        SetValue(Fill(pattern, to.substr(0, cut), to.substr(cut)));
    }
}

TweenText* TweenText::Begin(engine::SceneObject* go, float duration, const std::string& str) {
    TweenText* tween = Tween::Begin<TweenText>(go, duration);
    if (tween == nullptr) return nullptr;
    tween->to = str;
    tween->JumpWhenInstant(duration);
    return tween;
}

REGISTER_COMPONENT(TweenText, "Corvane.Utilities.Tweens.TweenText") {
    type.Doc("Reveals the object's text letter by letter, the rest kept in place but transparent.")
        .Base<Tween>()
        .Field("to", &TweenText::to);
}

}  // namespace Corvane::Utilities::Tweens

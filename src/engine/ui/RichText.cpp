/*
 * Splits text with inline markup into runs of one style, or strips the markup. Scan does the
 * reading for both: it cuts the text at each tag that ReadTag accepts and hands out plain pieces
 * and tags in order. Anything that is not a well-formed known tag stays in the text as written.
 * Parse keeps the open styles as state and stamps them on each plain piece.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace engine {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads count channels into 0..1, from two digits each or, when doubled, from one digit used
// twice: "80" gives 128 / 255, and a doubled "f" gives 255 / 255. The caller must have checked the
// length, as no bounds are tested here. On failure, earlier channels may already be written.
bool HexDigits(std::string_view digits, float* out, int count, bool doubled) {
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(doubled ? i : i * 2);
        const int hi = Hex(digits[at]);
        const int lo = doubled ? hi : Hex(digits[at + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return true;
}

// Names are matched exactly, so only these lower-case spellings are found.
constexpr std::array<std::pair<std::string_view, Color>, 23> kNamedColors = {{
    {"aqua", {0, 1, 1}},
    {"black", {0, 0, 0}},
    {"blue", {0, 0, 1}},
    {"brown", {0.647f, 0.165f, 0.165f}},
    {"cyan", {0, 1, 1}},
    {"darkblue", {0, 0, 0.627f}},
    {"fuchsia", {1, 0, 1}},
    {"green", {0, 0.502f, 0}},
    {"grey", {0.502f, 0.502f, 0.502f}},
    {"gray", {0.502f, 0.502f, 0.502f}},
    {"lightblue", {0.678f, 0.847f, 0.902f}},
    {"lime", {0, 1, 0}},
    {"magenta", {1, 0, 1}},
    {"maroon", {0.502f, 0, 0}},
    {"navy", {0, 0, 0.502f}},
    {"olive", {0.502f, 0.502f, 0}},
    {"orange", {1, 0.647f, 0}},
    {"purple", {0.502f, 0, 0.502f}},
    {"red", {1, 0, 0}},
    {"silver", {0.753f, 0.753f, 0.753f}},
    {"teal", {0, 0.502f, 0.502f}},
    {"white", {1, 1, 1}},
    {"yellow", {1, 0.922f, 0.016f}},
}};

// Strips one pair of matching quotes; a lone or mismatched quote stays and makes the value fail
// later.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

enum class TagKind { Color, Bold, Italic, Size, Alpha, Underline, Strike };

struct Tag {
    TagKind kind = TagKind::Bold;
    bool closing = false;
    Color color;
    float alpha = 1;
    int size = 0;
};

// Reads a tag body (between < and >); false when it is not a known, well-formed tag.
bool ReadTag(std::string_view body, Tag& tag) {
    if (body.empty()) return false;
    tag.closing = body.front() == '/';
    if (tag.closing) body.remove_prefix(1);
    const std::size_t eq = body.find('=');
    // Without an equals sign, eq is npos and the name is the whole body.
    const std::string_view name = body.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : Unquote(body.substr(eq + 1));
    const bool hasValue = eq != std::string_view::npos;
    if (name == "b" || name == "i" || name == "u" || name == "s") {
        if (hasValue) return false;
        tag.kind = name == "b"   ? TagKind::Bold
                   : name == "i" ? TagKind::Italic
                   : name == "u" ? TagKind::Underline
                                 : TagKind::Strike;
        return true;
    }
    if (name == "color") {
        tag.kind = TagKind::Color;
        // A closing tag with a value, such as /color=red, is refused and so stays visible as text.
        return tag.closing ? !hasValue : RichText::ParseColor(value, tag.color);
    }
    if (name == "size") {
        tag.kind = TagKind::Size;
        if (tag.closing) return !hasValue;
        int n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The number must use up the whole value, so "12px" is refused, as is anything outside
        // 1..4096. The size is stored only once every test has passed.
        return ec == std::errc() && end == value.data() + value.size() && n > 0 && n <= 4096 &&
               (tag.size = n, true);
    }
    // Alpha has no closing form; a closing alpha tag falls through and is shown as text.
    if (name == "alpha" && !tag.closing) {
        tag.kind = TagKind::Alpha;
        float a[1];
        return value.size() == 3 && value[0] == '#' && HexDigits(value.substr(1), a, 1, false) &&
               (tag.alpha = a[0], true);
    }
    return false;
}

// Everything from plainStart up to i is plain text not yet handed out. It is passed on just before
// a tag, so callbacks arrive in text order, and never as an empty piece.
template <class OnText, class OnTag>
void Scan(std::string_view text, OnText&& onText, OnTag&& onTag) {
    std::size_t i = 0;
    std::size_t plainStart = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i + 1);
            Tag tag;
            if (close != std::string_view::npos && ReadTag(text.substr(i + 1, close - i - 1), tag)) {
                if (i > plainStart) onText(text.substr(plainStart, i - plainStart));
                onTag(tag);
                i = close + 1;
                plainStart = i;
                continue;
            }
        }
        // After a refused tag the scan moves on by one character, not past the closing bracket, so
        // a tag inside the refused part is still found: "a<x<b>c" gives "a<x", the bold tag, then
        // "c".
        ++i;
    }
    if (text.size() > plainStart) onText(text.substr(plainStart));
}

}  // namespace

// Accepts 3, 4, 6 or 8 digits after the hash, or a known name. "#f80" doubles its digits to ff,
// 88, 00, about (1, 0.533, 0), and alpha stays 1 unless digits for it are given. On failure out is
// unchanged.
bool RichText::ParseColor(std::string_view value, Color& out) {
    if (!value.empty() && value.front() == '#') {
        const std::string_view digits = value.substr(1);
        float c[4] = {0, 0, 0, 1};
        const bool ok = digits.size() == 6   ? HexDigits(digits, c, 3, false)
                        : digits.size() == 8 ? HexDigits(digits, c, 4, false)
                        : digits.size() == 3 ? HexDigits(digits, c, 3, true)
                        : digits.size() == 4 ? HexDigits(digits, c, 4, true)
                                             : false;
        if (!ok) return false;
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    for (const auto& [name, color] : kNamedColors) {
        if (name == value) {
            out = color;
            return true;
        }
    }
    return false;
}

std::vector<RichTextRun> RichText::Parse(std::string_view text, Color base) {
    std::vector<RichTextRun> runs;
    // Colours and sizes are stacks, so closing a tag returns to the enclosing value. Each kind is
    // tracked apart, so tags may overlap: in "<b><i>x</b>y</i>" the y is still italic.
    std::vector<Color> colors;
    std::vector<int> sizes;
    int bold = 0;
    int italic = 0;
    float alpha = 1;
    auto current = [&] {
        RichTextRun run;
        const Color tagged = colors.empty() ? base : colors.back();
        // An untagged colour is the base itself, so 1 stands in for its alpha to avoid counting it
        // twice: a base alpha of 0.5 stays 0.5, not 0.25. A tagged colour's alpha is multiplied by
        // the base's, so fading the base fades all runs.
        run.color = Color(tagged.r, tagged.g, tagged.b, (colors.empty() ? 1.0f : tagged.a) * base.a * alpha);
        run.bold = bold > 0;
        run.italic = italic > 0;
        // Size 0 means that no size tag is open.
        run.size = sizes.empty() ? 0 : sizes.back();
        return run;
    };
    Scan(
        text,
        [&](std::string_view plain) {
            RichTextRun run = current();
            if (!runs.empty()) {
                RichTextRun& last = runs.back();
                // Joins text whose style did not really change, such as around an underline tag,
                // so neighbouring runs always differ in style.
                if (last.color == run.color && last.bold == run.bold && last.italic == run.italic &&
                    last.size == run.size) {
                    last.text.append(plain);
                    return;
                }
            }
            run.text = std::string(plain);
            runs.push_back(std::move(run));
        },
        [&](const Tag& tag) {
            switch (tag.kind) {
                case TagKind::Color:
                    if (!tag.closing) {
                        colors.push_back(tag.color);
                    } else if (!colors.empty()) {
                        // A closing tag with nothing open is dropped without effect.
                        colors.pop_back();
                    }
                    break;
                case TagKind::Bold:
                    // Counts nesting, so the inner of two closings keeps the text bold. Stopping
                    // at 0 keeps a stray closing tag from cancelling the next opening one.
                    bold = std::max(0, bold + (tag.closing ? -1 : 1));
                    break;
                case TagKind::Italic:
                    italic = std::max(0, italic + (tag.closing ? -1 : 1));
                    break;
                case TagKind::Size:
                    if (!tag.closing) {
                        sizes.push_back(tag.size);
                    } else if (!sizes.empty()) {
                        sizes.pop_back();
                    }
                    break;
                case TagKind::Alpha:
                    // Replaces the earlier alpha and lasts until the next alpha tag or the end of
                    // the text, whatever other tags close.
                    alpha = tag.alpha;
                    break;
                case TagKind::Underline:
                // Recognised so that the tags vanish from the text, but they set nothing on the
                // run.
                case TagKind::Strike:
                    break;
            }
        });
    return runs;
}

// Shares Scan with Parse, so the result equals the text of all of Parse's runs joined together.
std::string RichText::StripTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    Scan(
        text, [&](std::string_view plain) { out.append(plain); }, [](const Tag&) {});
    return out;
}

}  // namespace engine

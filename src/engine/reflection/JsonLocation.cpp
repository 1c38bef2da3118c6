/*
 * Turns a JSON pointer into a line and column by scanning the raw text forward, without building a
 * parsed value. The pointer is split into unescaped segments, and a single scanner then descends
 * through them, stepping over siblings until the wanted key or index comes up. The last offset
 * reached is remembered, so a broken or shorter document still yields the deepest place found.
 * Message rewriting sits on top and inserts that position after the file name.
 */
#include "engine/reflection/JsonLocation.h"

#include <string>
#include <vector>

namespace engine {
namespace {

// A small forward scanner: enough of JSON to step over values and read keys.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t Offset() const { return at_; }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // Skips whitespace even when the answer is false, so a failed Peek or Take can still move the
    // cursor, but never past a token.
    bool Peek(char c) {
        SkipSpace();
        return at_ < text_.size() && text_[at_] == c;
    }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++at_;
        return true;
    }
    // Reads a string (escapes decoded as far as keys need them); false when there is none.
    bool String(std::string& out) {
        out.clear();
        if (!Take('"')) return false;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
                const char e = text_[++at_];
                // Any escape not listed stands for itself, which covers the quote, backslash and
                // slash.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
                if (e == 'u') {
                    out.pop_back();
                    // The cursor is on the 'u' here: four steps reach the last hex digit and the
                    // shared increment below leaves it. The clamp keeps a truncated escape inside
                    // the text.
                    at_ = std::min(text_.size() - 1, at_ + 4);  // keys with \u escapes only need to be skipped
                    out += '?';
                }
            } else {
                out += text_[at_];
            }
            ++at_;
        }
        // The text ended before the closing quote.
        if (at_ >= text_.size()) return false;
        ++at_;
        return true;
    }
    // Steps over one value of any kind; false on text that is not JSON.
    bool SkipValue(int depth = 0) {
        // Bounds the recursion on raw text that may never have passed ParseJson; the limit lies
        // above kMaxJsonDepth, so any document the parser accepts can be stepped over.
        if (depth > 512) return false;
        SkipSpace();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') {
            std::string ignored;
            return String(ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            // An empty container has to be caught here, because the loop expects a member after
            // the bracket and after every comma.
            if (Take(close)) return true;
            while (true) {
                if (c == '{') {
                    std::string ignored;
                    if (!String(ignored) || !Take(':')) return false;
                }
                if (!SkipValue(depth + 1)) return false;
                if (Take(close)) return true;
                if (!Take(',')) return false;
            }
        }
        while (at_ < text_.size() && std::string_view(",]} \t\r\n").find(text_[at_]) == std::string_view::npos) ++at_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Splits a pointer and undoes its escapes: "/a~1b/0" gives "a/b" and "0", and "~0" gives "~". Text
// that does not start with a slash gives no segments, while "/" gives one empty segment.
std::vector<std::string> Segments(std::string_view pointer) {
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (at < pointer.size() && pointer[at] == '/') {
        const std::size_t end = std::min(pointer.find('/', at + 1), pointer.size());
        std::string segment;
        for (std::size_t i = at + 1; i < end; ++i) {
            if (pointer[i] == '~' && i + 1 < end) {
                segment += pointer[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                segment += pointer[i];
            }
        }
        segments.push_back(std::move(segment));
        at = end;
    }
    return segments;
}

}  // namespace

TextPosition PositionOfOffset(std::string_view text, std::size_t offset) {
    TextPosition position{1, 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

TextPosition LocateJsonPointer(std::string_view text, std::string_view pointer) {
    Scanner scanner(text);
    scanner.SkipSpace();
    std::size_t found = scanner.Offset();
    if (found >= text.size()) return {};
    for (const std::string& segment : Segments(pointer)) {
        if (scanner.Take('{')) {
            bool matched = false;
            while (!scanner.Peek('}')) {
                scanner.SkipSpace();
                const std::size_t keyAt = scanner.Offset();
                std::string key;
                if (!scanner.String(key) || !scanner.Take(':')) return PositionOfOffset(text, found);
                if (key == segment) {
                    // The key's offset is reported, but the scanner already stands after the
                    // colon, so the next segment descends into this key's value. With duplicate
                    // keys the first one is taken.
                    found = keyAt;
                    matched = true;
                    break;
                }
                // The closing brace is only peeked at, so that the loop condition sees it and ends
                // the search as unmatched.
                if (!scanner.SkipValue() || !(scanner.Take(',') || scanner.Peek('}'))) return PositionOfOffset(text, found);
            }
            if (!matched) return PositionOfOffset(text, found);
        } else if (scanner.Take('[')) {
            std::size_t index = 0;
            const bool numeric = !segment.empty() && segment.size() < 10 && segment.find_first_not_of("0123456789") == std::string::npos;
            // At most nine digits fit an unsigned long, so stoul cannot throw. Any other segment
            // gets the largest size_t, an index no list reaches, and the search ends at the list
            // itself.
            const std::size_t wanted = numeric ? std::stoul(segment) : static_cast<std::size_t>(-1);
            bool matched = false;
            while (!scanner.Peek(']')) {
                scanner.SkipSpace();
                if (index == wanted) {
                    found = scanner.Offset();
                    matched = true;
                    break;
                }
                if (!scanner.SkipValue() || !(scanner.Take(',') || scanner.Peek(']'))) return PositionOfOffset(text, found);
                ++index;
            }
            if (!matched) return PositionOfOffset(text, found);
        } else {
            return PositionOfOffset(text, found);
        }
    }
    return PositionOfOffset(text, found);
}

std::string PlaceJsonPointer(std::string_view message, std::string_view file, std::string_view text) {
    // The length test comes first so that both substr calls stay within the message.
    if (message.size() <= file.size() + 3 || message.substr(0, file.size()) != file ||
        message.substr(file.size(), 3) != ": /") {
        return std::string(message);
    }
    const std::string_view rest = message.substr(file.size() + 2);
    const std::string_view pointer = rest.substr(0, rest.find(": "));
    // The whole document has nothing to point at; a syntax error names its own line.
    if (pointer == "/") return std::string(message);
    const TextPosition at = LocateJsonPointer(text, pointer);
    if (at.line == 0) return std::string(message);
    return std::string(file) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
           std::string(rest);
}

}  // namespace engine

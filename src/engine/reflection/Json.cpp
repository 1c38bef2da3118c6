#include "engine/reflection/Json.h"

#include <vector>

namespace engine {
namespace {

constexpr std::size_t kMaxMessageBytes = 200;

std::string QuotedPreview(std::string_view text, std::size_t limit) {
    return Json(std::string(CutUtf8(text, limit))).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the start of `value` to `out` until `out` passes `limit`. Every level writes a
// bracket before it descends, so the recursion is never deeper than `limit`.
void AppendPreview(const Json& value, std::string& out, std::size_t limit) {
    if (out.size() > limit) return;
    if (value.is_string()) {
        out += QuotedPreview(value.get_ref<const std::string&>(), limit - out.size() + 1);
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            AppendPreview(item, out, limit);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            out += QuotedPreview(key, limit - out.size() + 1);
            out += ':';
            AppendPreview(item, out, limit);
        }
        out += '}';
    } else {
        out += value.dump();
    }
}

// Builds the document through nlohmann's own DOM builder, counting the nesting as it goes and
// keeping the JSON path so a refusal can say where.
class DepthLimitedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DepthLimitedBuilder(Json& root) : dom_(root, false) {}

    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& text) { return Value() && dom_.number_float(v, text); }
    bool string(string_t& v) { return Value() && dom_.string(v); }
    bool binary(binary_t& v) { return Value() && dom_.binary(v); }
    bool start_object(std::size_t size) { return Value() && Enter(false) && dom_.start_object(size); }
    bool key(string_t& k) {
        path_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        path_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return Value() && Enter(true) && dom_.start_array(size); }
    bool end_array() {
        path_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*lastToken*/, const nlohmann::detail::exception& e) {
        // The parser's text quotes the last token read, which can be a whole long string.
        error_ = "/: JSON syntax error: " + std::string(CutUtf8(e.what(), kMaxMessageBytes));
        return false;
    }

    const std::string& Error() const { return error_; }

private:
    struct Level {
        bool isArray = false;
        std::size_t count = 0;  // values seen so far in a list
        std::string key;        // the key being read in an object
    };

    // Every value of a list advances its index.
    bool Value() {
        if (!path_.empty() && path_.back().isArray) ++path_.back().count;
        return true;
    }

    bool Enter(bool isArray) {
        if (path_.size() >= kMaxJsonDepth) {
            error_ = PathText() + ": lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        path_.push_back(Level{isArray, 0, {}});
        return true;
    }

    // The path of the value being read; a long one keeps its start and its end.
    std::string PathText() const {
        constexpr std::size_t kHead = 8;
        constexpr std::size_t kTail = 4;
        constexpr std::size_t kKeyBytes = 32;
        std::string text;
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (path_.size() > kHead + kTail && i == kHead) {
                text += "/...";
                i = path_.size() - kTail;
            }
            const Level& level = path_[i];
            text += '/';
            text += level.isArray ? std::to_string(level.count - 1) : std::string(CutUtf8(level.key, kKeyBytes));
        }
        return text.empty() ? "/" : text;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<Level> path_;
    std::string error_;
};

}  // namespace

std::string_view CutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
    return text.substr(0, cut);
}

bool ParseJson(std::string_view text, Json& out, std::string& error) {
    Json document;
    DepthLimitedBuilder builder(document);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    } catch (const Json::exception& e) {
        // The DOM builder throws only for sizes past the container limits.
        error = "/: JSON syntax error: " + std::string(CutUtf8(e.what(), kMaxMessageBytes));
        return false;
    }
    if (!parsed) {
        error = builder.Error().empty() ? "/: JSON syntax error" : builder.Error();
        return false;
    }
    out = std::move(document);
    return true;
}

std::string JsonPreview(const Json& value, std::size_t limit) {
    std::string out;
    AppendPreview(value, out, limit);
    if (out.size() <= limit) return out;
    std::string cut(CutUtf8(out, limit));
    cut += "...";
    return cut;
}

}  // namespace engine

#include "toolkit/collections/NaturalSortComparer.h"

#if !defined(__EMSCRIPTEN__)
#define BRAMBLETON_HAS_ICU 1
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#endif

#include <charconv>
#include <cstdint>

namespace Corvane::Utilities::Collections {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

#if BRAMBLETON_HAS_ICU
// The root collation: case and accents rank after the letters themselves ("a" < "B" < "é" <
// "f"), as people sort names. Opened once; comparing through it is safe from any thread.
const UCollator* Collator() {
    static UCollator* const collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("", &status);
        return U_SUCCESS(status) ? c : nullptr;
    }();
    return collator;
}
#endif

bool ReadInt32(std::string_view text, std::int32_t& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The collation key of a UTF-8 text (bytes that are not UTF-8 read as U+FFFD); empty without
// a collator, and then the texts are compared byte by byte.
std::string SortKey(std::string_view text) {
#if !BRAMBLETON_HAS_ICU
    return NaturalSortOrder::SimpleCollationKey(text);
#else
    const UCollator* collator = Collator();
    if (collator == nullptr) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    std::u16string utf16(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), length, nullptr, text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    if (U_FAILURE(status)) return {};
    std::string key(16, '\0');
    while (true) {
        const std::int32_t needed = ucol_getSortKey(collator, utf16.data(), length,
                                                    reinterpret_cast<std::uint8_t*>(key.data()),
                                                    static_cast<std::int32_t>(key.size()));
        if (needed <= 0) return {};
        if (static_cast<std::size_t>(needed) <= key.size()) {
            key.resize(static_cast<std::size_t>(needed) - 1);  // without the terminating zero
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
#endif
}

// The next code point of UTF-8 text from `i` on; U+FFFD for a byte that starts no valid sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 1) {
        ++i;
        return lead;
    }
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    char32_t cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return U'\uFFFD';
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

NaturalSortOrder::NaturalSortOrder(bool inAscendingOrder)
    : isAscending(inAscendingOrder), table(std::make_unique<std::unordered_map<std::string, Split>>()) {}

const NaturalSortOrder::Split& NaturalSortOrder::Parts(const std::string& s) {
    if (!table) table = std::make_unique<std::unordered_map<std::string, Split>>();
    if (const auto found = table->find(s); found != table->end()) return found->second;
    std::string compact;
    compact.reserve(s.size());
    for (const char c : s) {
        if (c != ' ') compact += c;
    }
    // Text and digit runs alternate, text first: a name that starts or ends with digits has an
    // empty first or last part.
    std::vector<std::string> texts;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < compact.size()) {
        if (!IsDigit(compact[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < compact.size() && IsDigit(compact[end])) ++end;
        texts.push_back(compact.substr(start, i - start));
        texts.push_back(compact.substr(i, end - i));
        start = end;
        i = end;
    }
    texts.push_back(compact.substr(start));
    Split split;
    split.reserve(texts.size());
    for (std::string& text : texts) {
        Part part;
        part.isNumber = ReadInt32(text, part.number);
        part.sortKey = SortKey(text);
        part.text = std::move(text);
        split.push_back(std::move(part));
    }
    return table->emplace(s, std::move(split)).first->second;
}

int NaturalSortOrder::PartCompare(std::string_view left, std::string_view right) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (ReadInt32(left, a) && ReadInt32(right, b)) return a < b ? -1 : (a > b ? 1 : 0);
#if !BRAMBLETON_HAS_ICU
    return Sign(SimpleCollationKey(left).compare(SimpleCollationKey(right)));
#else
    if (const UCollator* collator = Collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator, left.data(), static_cast<std::int32_t>(left.size()), right.data(),
                             static_cast<std::int32_t>(right.size()), &status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }
    return Sign(left.compare(right));
#endif
}

std::string NaturalSortOrder::SimpleCollationKey(std::string_view text) {
    // U+00C0..U+00FF: the base letter of each (upper case ones as upper), '\0' for the signs
    // that are not letters (U+00D7, U+00F7), which keep their code point.
    static constexpr char kLatin1Base[] = "AAAAAAACEEEEIIII" "DNOOOOO\0OUUUUY\0s" "aaaaaaaceeeeiiii" "dnooooo\0ouuuuy\0y";
    std::string primary;
    std::string accents;
    std::string cases;
    primary.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        char base = 0;
        unsigned char accent = 0;
        if (cp < 0x80) {
            base = static_cast<char>(cp);
        } else if (cp >= 0xC0 && cp <= 0xFF && kLatin1Base[cp - 0xC0] != '\0') {
            base = kLatin1Base[cp - 0xC0];
            accent = static_cast<unsigned char>((cp - 0xC0) % 32 + 1);  // the same for both cases
        }
        if (base == 0) {
            AppendUtf8(primary, cp);
            accents += '\x01';
            cases += '\x01';
            continue;
        }
        const bool upper = base >= 'A' && base <= 'Z';
        const char lower = upper ? static_cast<char>(base - 'A' + 'a') : base;
        if (cp == 0xDF) {  // ß
            primary += "ss";
            accents += "\x01\x01";
            cases += "\x01\x01";
            continue;
        }
        primary += lower;
        accents += static_cast<char>(accent + 1);
        cases += upper ? '\x02' : '\x01';
    }
    // Levels apart by a byte below every other, so a shorter text ranks first at each level.
    std::string key = std::move(primary);
    key += '\0';
    key += accents;
    key += '\0';
    key += cases;
    return key;
}

int NaturalSortOrder::Compare(const Split& xs, const Split& ys) const {
    int result = 0;
    const std::size_t common = std::min(xs.size(), ys.size());
    std::size_t i = 0;
    while (i < common && xs[i].text == ys[i].text) ++i;
    if (i < common) {
        const Part& a = xs[i];
        const Part& b = ys[i];
        if (a.isNumber && b.isNumber) {
            result = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        } else {
            // What PartCompare works out, from the keys made once per part.
#if BRAMBLETON_HAS_ICU
            result = Collator() != nullptr ? Sign(a.sortKey.compare(b.sortKey)) : Sign(a.text.compare(b.text));
#else
            result = Sign(a.sortKey.compare(b.sortKey));
#endif
        }
    } else if (xs.size() != ys.size()) {
        // A name that is a prefix of the other, in parts, comes after it.
        result = xs.size() < ys.size() ? 1 : -1;
    }
    return isAscending ? result : -result;
}

int NaturalSortOrder::Compare(const std::string& x, const std::string& y) {
    if (x == y) return 0;
    const Split& xs = Parts(x);
    const Split& ys = Parts(y);
    return Compare(xs, ys);
}

}  // namespace Corvane::Utilities::Collections

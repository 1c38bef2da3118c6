#include "toolkit/collections/NaturalSortComparer.h"

#include <unicode/ucol.h>

#include <charconv>
#include <cstdint>

namespace Corvane::Utilities::Collections {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

bool ReadInt32(std::string_view text, std::int32_t& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

NaturalSortOrder::NaturalSortOrder(bool inAscendingOrder)
    : isAscending(inAscendingOrder),
      table(std::make_unique<std::unordered_map<std::string, std::vector<std::string>>>()) {}

const std::vector<std::string>& NaturalSortOrder::Parts(const std::string& s) {
    if (!table) table = std::make_unique<std::unordered_map<std::string, std::vector<std::string>>>();
    if (const auto found = table->find(s); found != table->end()) return found->second;
    std::string compact;
    compact.reserve(s.size());
    for (const char c : s) {
        if (c != ' ') compact += c;
    }
    // Text and digit runs alternate, text first: a name that starts or ends with digits has an
    // empty first or last part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < compact.size()) {
        if (!IsDigit(compact[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < compact.size() && IsDigit(compact[end])) ++end;
        parts.push_back(compact.substr(start, i - start));
        parts.push_back(compact.substr(i, end - i));
        start = end;
        i = end;
    }
    parts.push_back(compact.substr(start));
    return table->emplace(s, std::move(parts)).first->second;
}

int NaturalSortOrder::PartCompare(std::string_view left, std::string_view right) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (ReadInt32(left, a) && ReadInt32(right, b)) return a < b ? -1 : (a > b ? 1 : 0);
    if (const UCollator* collator = Collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator, left.data(), static_cast<std::int32_t>(left.size()), right.data(),
                             static_cast<std::int32_t>(right.size()), &status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }
    const int plain = left.compare(right);
    return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

int NaturalSortOrder::Compare(const std::string& x, const std::string& y) {
    if (x == y) return 0;
    const std::vector<std::string>& xs = Parts(x);
    const std::vector<std::string>& ys = Parts(y);
    int result = 0;
    const std::size_t common = std::min(xs.size(), ys.size());
    std::size_t i = 0;
    while (i < common && xs[i] == ys[i]) ++i;
    if (i < common) {
        result = PartCompare(xs[i], ys[i]);
    } else if (xs.size() != ys.size()) {
        // A name that is a prefix of the other, in parts, comes after it.
        result = xs.size() < ys.size() ? 1 : -1;
    }
    return isAscending ? result : -result;
}

}  // namespace Corvane::Utilities::Collections

#pragma once
// Compares names in natural order: runs of digits compare as numbers ("item2" before
// "item10"), the text between them by the language's collation, and spaces are ignored.
// The type argument is not used; it keeps the comparer's name what authors know.
//
// The collation is ICU's root collation where the program has ICU. The web build has none (the
// library and its data would weigh more than the rest of the page): there the text compares by
// SimpleCollationKey, which agrees with the root collation for names in the Latin letters of the
// story's languages and compares other scripts by code point.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Corvane::Utilities::Collections {

class NaturalSortOrder {
public:
    // A name split into its parts, with what comparing them needs worked out once.
    struct Part {
        std::string text;
        bool isNumber = false;  // reads as a 32-bit integer
        std::int32_t number = 0;
        std::string sortKey;    // the collation's key for the text: keys compare as the texts collate
    };
    using Split = std::vector<Part>;

    explicit NaturalSortOrder(bool inAscendingOrder = true);

    // Negative when x comes first, positive when y does, 0 when they rank the same.
    int Compare(const std::string& x, const std::string& y);
    // Two parts of a name: numbers when both read as 32-bit integers, else collated text.
    static int PartCompare(std::string_view left, std::string_view right);
    // A key that compares as the root collation does for Latin letters: letters first, folded to
    // lower case with accents taken off ("a" < "B" < "é" < "f"); then accents (none first); then
    // case (lower first). "ß" reads as "ss". Other characters compare by code point, bytes that
    // are not UTF-8 as U+FFFD.
    static std::string SimpleCollationKey(std::string_view text);
    // The parts of a name, split on first use and kept.
    const Split& Parts(const std::string& s);
    // Compare on names already split.
    int Compare(const Split& x, const Split& y) const;
    // Sorts names in this order, keeping equal ones in their order; each name is looked up once.
    template <class T, class NameOf>
    void StableSort(std::vector<T>& items, NameOf nameOf) {
        std::vector<std::pair<const Split*, std::size_t>> keyed;
        keyed.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) keyed.emplace_back(&Parts(nameOf(items[i])), i);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [this](const auto& a, const auto& b) { return Compare(*a.first, *b.first) < 0; });
        std::vector<T> sorted;
        sorted.reserve(items.size());
        for (const auto& [split, index] : keyed) sorted.push_back(std::move(items[index]));
        items = std::move(sorted);
    }
    // A "comes before" predicate for the standard algorithms, sharing this comparer's cache.
    auto Less() {
        return [this](const std::string& x, const std::string& y) { return Compare(x, y) < 0; };
    }
    // Drops the cache of split names.
    void Dispose() { table.reset(); }

    bool IsAscending() const { return isAscending; }

private:
    bool isAscending;
    std::unique_ptr<std::unordered_map<std::string, Split>> table;
};

template <class T = void>
class NaturalSortComparer : public NaturalSortOrder {
public:
    using NaturalSortOrder::NaturalSortOrder;
};

}  // namespace Corvane::Utilities::Collections

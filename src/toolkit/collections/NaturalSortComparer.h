#pragma once
// Compares names in natural order: runs of digits compare as numbers ("item2" before
// "item10"), the text between them by the language's collation, and spaces are ignored.
// The type argument is not used; it keeps the comparer's name what authors know.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Corvane::Utilities::Collections {

class NaturalSortOrder {
public:
    explicit NaturalSortOrder(bool inAscendingOrder = true);

    // Negative when x comes first, positive when y does, 0 when they rank the same.
    int Compare(const std::string& x, const std::string& y);
    // Two parts of a name: numbers when both read as 32-bit integers, else collated text.
    static int PartCompare(std::string_view left, std::string_view right);
    // A "comes before" predicate for the standard algorithms, sharing this comparer's cache.
    auto Less() {
        return [this](const std::string& x, const std::string& y) { return Compare(x, y) < 0; };
    }
    // Drops the cache of split names.
    void Dispose() { table.reset(); }

    bool IsAscending() const { return isAscending; }

private:
    const std::vector<std::string>& Parts(const std::string& s);

    bool isAscending;
    std::unique_ptr<std::unordered_map<std::string, std::vector<std::string>>> table;
};

template <class T = void>
class NaturalSortComparer : public NaturalSortOrder {
public:
    using NaturalSortOrder::NaturalSortOrder;
};

}  // namespace Corvane::Utilities::Collections

#pragma once
// Ordered selections ("variations") of a list, and two small sequence helpers. The variations
// are produced one at a time to a visitor (nothing is kept), or gathered into a list.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

namespace Corvane::Utilities::Collections {

class CollectionUtilities {
public:
    // Every ordered selection of `length` elements using each position at most once, in order:
    // each item followed by every variation of the rest (its first equal occurrence removed).
    template <class T>
    static std::vector<std::vector<T>> GetVariations(const std::vector<T>& items, int length) {
        std::vector<std::vector<T>> out;
        ForEachVariation(items, length, false, [&out](const std::vector<T>& v) { out.push_back(v); });
        return out;
    }
    // The same, but no value repeats within a selection.
    template <class T>
    static std::vector<std::vector<T>> GetVariationsWithoutDuplicates(const std::vector<T>& items, int length) {
        std::vector<std::vector<T>> out;
        ForEachVariation(items, length, true, [&out](const std::vector<T>& v) { out.push_back(v); });
        return out;
    }
    // Hands each variation to `visit` as it is made. A length of 0, or no items, gives one empty
    // selection; a length beyond the items gives selections of all of them.
    template <class T>
    static void ForEachVariation(const std::vector<T>& items, int length, bool withoutDuplicates,
                                 const std::function<void(const std::vector<std::type_identity_t<T>>&)>& visit) {
        std::vector<T> chosen;
        Walk(items, length, withoutDuplicates, chosen, visit);
    }
    // `first`, then the elements of `rest`.
    template <class T>
    static std::vector<T> Prepend(const std::vector<T>& rest, const T& first) {
        std::vector<T> out;
        out.reserve(rest.size() + 1);
        out.push_back(first);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    // The elements of `from` without the first one equal to `item`.
    template <class T>
    static std::vector<T> Remove(const std::vector<T>& from, const T& item) {
        std::vector<T> out;
        out.reserve(from.size());
        bool removed = false;
        for (const T& element : from) {
            if (!removed && element == item) {
                removed = true;
                continue;
            }
            out.push_back(element);
        }
        return out;
    }

private:
    template <class T>
    static void Walk(const std::vector<T>& items, int length, bool withoutDuplicates, std::vector<T>& chosen,
                     const std::function<void(const std::vector<std::type_identity_t<T>>&)>& visit) {
        if (length <= 0 || items.empty()) {
            visit(chosen);
            return;
        }
        for (const T& item : items) {
            std::vector<T> rest;
            if (withoutDuplicates) {
                for (const T& other : items) {
                    if (!(other == item)) rest.push_back(other);
                }
            } else {
                rest = Remove(items, item);
            }
            chosen.push_back(item);
            Walk(rest, length - 1, withoutDuplicates, chosen, visit);
            chosen.pop_back();
        }
    }
};

}  // namespace Corvane::Utilities::Collections

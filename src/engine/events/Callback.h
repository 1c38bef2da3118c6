#pragma once
// A list of delegates invoked in order. Adding the same delegate twice runs it
// twice; removing takes away its last occurrence. Invoking walks a copy, so a
// delegate may add or remove entries while the list runs.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "engine/events/Delegate.h"

namespace engine {

template <class... Args>
class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    Callback(Delegate<Args...> d) {  // NOLINT(google-explicit-constructor)
        if (d) delegates_.push_back(std::move(d));
    }
    template <class F>
        requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback> &&
                 !std::is_same_v<std::decay_t<F>, Delegate<Args...>>)
    Callback(F function)  // NOLINT(google-explicit-constructor)
        : Callback(Delegate<Args...>(std::move(function))) {}

    Callback& operator+=(const Delegate<Args...>& d) {
        if (d) delegates_.push_back(d);
        return *this;
    }
    Callback& operator+=(const Callback& other) {
        delegates_.insert(delegates_.end(), other.delegates_.begin(), other.delegates_.end());
        return *this;
    }
    template <class F>
        requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Callback> &&
                 !std::is_same_v<std::decay_t<F>, Delegate<Args...>>)
    Callback& operator+=(F function) {
        return *this += Delegate<Args...>(std::move(function));
    }
    Callback& operator-=(const Delegate<Args...>& d) {
        auto it = std::find(delegates_.rbegin(), delegates_.rend(), d);
        if (it != delegates_.rend()) delegates_.erase(std::next(it).base());
        return *this;
    }
    // Removes the other list's delegates, one occurrence each.
    Callback& operator-=(const Callback& other) {
        for (const auto& d : other.delegates_) *this -= d;
        return *this;
    }
    friend Callback operator+(Callback a, const Callback& b) { return a += b; }
    friend Callback operator-(Callback a, const Callback& b) { return a -= b; }

    // Calls every delegate in the order they were added.
    void operator()(Args... args) const {
        if (delegates_.empty()) return;
        // A short list is copied on the stack, so running it every frame never allocates.
        if (delegates_.size() <= kOnStack) {
            std::array<Delegate<Args...>, kOnStack> snapshot;
            const std::size_t count = delegates_.size();
            std::copy_n(delegates_.begin(), count, snapshot.begin());
            for (std::size_t i = 0; i < count; ++i) snapshot[i](args...);
            return;
        }
        const std::vector<Delegate<Args...>> snapshot = delegates_;
        for (const auto& d : snapshot) d(args...);
    }

    explicit operator bool() const { return !delegates_.empty(); }
    int Count() const { return static_cast<int>(delegates_.size()); }
    void Clear() { delegates_.clear(); }

private:
    static constexpr std::size_t kOnStack = 4;
    std::vector<Delegate<Args...>> delegates_;
};

}  // namespace engine

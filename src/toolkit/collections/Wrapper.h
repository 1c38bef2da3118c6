#pragma once
// A mutable box for one value, shared by reference so that listeners can change it.

#include <utility>

namespace Corvane::Utilities {

template <class T>
class Wrapper {
public:
    Wrapper() = default;
    explicit Wrapper(T value) : value_(std::move(value)) {}

    const T& Value() const { return value_; }
    void SetValue(T value) { value_ = std::move(value); }

    // The boxed value of a wrapper, or T's default for an absent one.
    static T ValueOf(const Wrapper* wrapper) { return wrapper != nullptr ? wrapper->value_ : T{}; }

private:
    T value_{};
};

}  // namespace Corvane::Utilities

#pragma once
// A code-held call with an identity, so that lists of them can be combined and
// removed by identity: a bound member compares equal to the same member bound on
// the same object; a lambda compares equal to copies of the same Delegate.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

namespace detail {
inline std::uint64_t NextDelegateToken() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace detail

template <class... Args>
class Delegate {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

    // Wraps any callable; copies of the result share one identity.
    template <class F>
        requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate>)
    Delegate(F function)  // NOLINT(google-explicit-constructor): reads like assigning a lambda
        : function_(std::move(function)), token_(detail::NextDelegateToken()) {}

    // Binds a member of an object. When the object derives from engine::Object, the call is
    // skipped once that object has been freed.
    template <class C, class M>
    static Delegate Bind(C* object, M C::*method) {
        static_assert(sizeof(M C::*) <= sizeof(MethodBytes), "member pointer too large");
        Delegate d;
        d.function_ = [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
        d.object_ = object;
        std::memcpy(d.method_.data(), &method, sizeof(method));
        if constexpr (std::is_base_of_v<Object, C>) {
            d.liveness_ = object->Handle();
            d.checkLiveness_ = true;
        }
        return d;
    }

    // Calls it; nothing happens when empty or when its bound object is gone.
    void operator()(Args... args) const {
        if (!function_) return;
        if (checkLiveness_ && ObjectTable::Resolve(liveness_) == nullptr) return;
        function_(std::forward<Args>(args)...);
    }

    explicit operator bool() const { return static_cast<bool>(function_); }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.object_ != nullptr || b.object_ != nullptr) {
            return a.object_ == b.object_ && a.method_ == b.method_;
        }
        return a.token_ != 0 && a.token_ == b.token_;
    }

private:
    using MethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    std::function<void(Args...)> function_;
    const void* object_ = nullptr;
    MethodBytes method_{};
    std::uint64_t token_ = 0;
    ObjectHandle liveness_;
    bool checkLiveness_ = false;
};

// Shorthand for Delegate<Args...>::Bind.
template <class... Args, class C, class M>
Delegate<Args...> Bind(C* object, M C::*method) {
    return Delegate<Args...>::Bind(object, method);
}

}  // namespace engine

#pragma once
// A code-held call with an identity, so that lists of them can be combined and
// removed by identity: a bound member compares equal to the same member bound on
// the same object; a lambda compares equal to copies of the same Delegate.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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
        : function_(std::make_shared<const std::function<void(Args...)>>(std::move(function))),
          token_(detail::NextDelegateToken()) {}

    // Binds a member of an object. When the object derives from engine::Object, the call is
    // skipped once that object has been freed. A bound member is called through a plain function,
    // so copying the delegate (every run of a list copies it) never allocates.
    template <class C, class M>
    static Delegate Bind(C* object, M C::*method) {
        static_assert(sizeof(M C::*) <= sizeof(MethodBytes), "member pointer too large");
        Delegate d;
        d.object_ = object;
        std::memcpy(d.method_.data(), &method, sizeof(method));
        d.invoke_ = [](const void* target, const MethodBytes& bytes, Args... args) {
            M C::*member = nullptr;
            std::memcpy(&member, bytes.data(), sizeof(member));
            (static_cast<C*>(const_cast<void*>(target))->*member)(std::forward<Args>(args)...);
        };
        if constexpr (std::is_base_of_v<Object, C>) {
            d.liveness_ = object->Handle();
            d.checkLiveness_ = true;
        }
        return d;
    }

    // Calls it; nothing happens when empty or when its bound object is gone.
    void operator()(Args... args) const {
        if (checkLiveness_ && ObjectTable::Resolve(liveness_) == nullptr) return;
        if (invoke_ != nullptr) {
            invoke_(object_, method_, std::forward<Args>(args)...);
        } else if (function_) {
            (*function_)(std::forward<Args>(args)...);
        }
    }

    explicit operator bool() const { return invoke_ != nullptr || function_ != nullptr; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        if (a.object_ != nullptr || b.object_ != nullptr) {
            return a.object_ == b.object_ && a.method_ == b.method_;
        }
        return a.token_ != 0 && a.token_ == b.token_;
    }

private:
    using MethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    // A wrapped callable, shared by the copies (which then never allocate); empty for a bound member.
    std::shared_ptr<const std::function<void(Args...)>> function_;
    void (*invoke_)(const void* object, const MethodBytes& method, Args... args) = nullptr;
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

#pragma once
// Ref<T>: the only way game code holds on to another object across frames. It
// reads as absent (null) once the object has been freed, so a reference taken
// before a scene change that destroyed its target is simply "not there".

#include <cstddef>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
    Ref(T* object) : handle_(object != nullptr ? object->Handle() : ObjectHandle{}) {}  // NOLINT
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : handle_(other.Handle()) {}  // NOLINT

    // The object, or null when absent.
    T* Get() const {
        Object* object = ObjectTable::Resolve(handle_);
        return object != nullptr ? static_cast<T*>(object) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Whether the reference points at nothing or at a freed object.
    bool IsAbsent() const { return Get() == nullptr; }

    // A reference to the same object as another type, or absent when it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    ObjectHandle Handle() const { return handle_; }
    void Reset() { handle_ = {}; }

    // Two references are equal when they point at the same live object, or are both absent.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* other) const { return Get() == other; }

private:
    ObjectHandle handle_;
};

// True when `r` is null or refers to an object the engine has freed.
template <class T>
bool IsAbsent(const Ref<T>& r) {
    return r.IsAbsent();
}

}  // namespace engine

#pragma once
// Base of everything a weak handle can point at: scene objects, components and
// assets. Each object owns a slot in the object table; the slot's generation is
// bumped when the object is freed, so handles taken earlier read as absent.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ObjectHandle {
    std::uint32_t index = 0;  // 0 is the null handle
    std::uint32_t generation = 0;

    bool IsNull() const { return index == 0; }
    friend bool operator==(ObjectHandle, ObjectHandle) = default;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The handle that weak references hold.
    ObjectHandle Handle() const { return handle_; }
    // The name shown in log entries about this object.
    virtual std::string DisplayName() const = 0;

protected:
    Object();

private:
    ObjectHandle handle_;
};

// The table behind every weak handle. Main thread only.
class ObjectTable {
public:
    // The object a handle points at, or null once it has been freed.
    static Object* Resolve(ObjectHandle handle) {
        if (handle.index == 0 || handle.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }
    // Number of live objects; tests use it to check that nothing leaks.
    static std::size_t LiveCount();

private:
    friend class Object;
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    static ObjectHandle Add(Object* object);
    static void Remove(ObjectHandle handle);
    static std::vector<Slot>& Slots() { return slots_; }
    static std::vector<Slot> slots_;
};

// Slot 0 stays empty: the null handle. No object is made during static initialisation, so
// the table is ready before the first one.
inline std::vector<ObjectTable::Slot> ObjectTable::slots_ = std::vector<ObjectTable::Slot>(1);

}  // namespace engine

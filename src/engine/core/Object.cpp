/*
 * Gives each Object a slot in a shared table for as long as it lives: the constructor takes one
 * and the destructor returns it. Freed slots are reused last in, first out, so an index alone does
 * not identify an object; the generation tells old handles from new.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {

struct FreeList {
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
};

FreeList& Free() {
    static FreeList list;
    return list;
}

}  // namespace

Object::Object() : handle_(ObjectTable::Add(this)) {}

Object::~Object() { ObjectTable::Remove(handle_); }

ObjectHandle ObjectTable::Add(Object* object) {
    auto& slots = Slots();
    FreeList& list = Free();
    std::uint32_t index = 0;
    if (!list.free.empty()) {
        index = list.free.back();
        list.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    ++list.live;
    return ObjectHandle{index, slots[index].generation};
}

void ObjectTable::Remove(ObjectHandle handle) {
    auto& slots = Slots();
    if (handle.index == 0 || handle.index >= slots.size()) return;
    Slot& slot = slots[handle.index];
    // Stops stale handles: freeing slot 5 at generation 1 leaves it at 2, so {5, 1} cannot release
    // the slot's next owner.
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    // Generation 0 is never handed out, so a wrapped counter cannot alias a null-initialised handle.
    if (++slot.generation == 0) slot.generation = 1;
    Free().free.push_back(handle.index);
    --Free().live;
}

std::size_t ObjectTable::LiveCount() { return Free().live; }

}  // namespace engine

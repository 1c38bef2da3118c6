#pragma once
// The enabled components of one type, for types the engine looks up among the enabled ones
// (cameras, renderers, canvases, raycasters, event systems). A component adds itself in
// OnEnable and leaves in OnDisable; entries of components that were freed are dropped when
// the list is read.

#include <algorithm>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

template <class T>
class EnabledComponents {
public:
    static void Add(T& component) { List().emplace_back(&component); }
    // Adds it before the first listed component created after it, so the list keeps creation order.
    static void AddInCreationOrder(T& component) {
        auto& list = List();
        const auto at = std::find_if(list.begin(), list.end(), [&component](const Ref<T>& ref) {
            const T* other = ref.Get();
            return other != nullptr && other->CreationIndex() > component.CreationIndex();
        });
        list.insert(at, Ref<T>(&component));
    }
    static void Remove(const T& component) {
        std::erase_if(List(), [&component](const Ref<T>& ref) { return ref.Get() == &component || ref.IsAbsent(); });
    }
    // Every listed component that still exists, in the order they were added.
    static const std::vector<Ref<T>>& All() {
        auto& list = List();
        std::erase_if(list, [](const Ref<T>& ref) { return ref.IsAbsent(); });
        return list;
    }

private:
    static std::vector<Ref<T>>& List() {
        static std::vector<Ref<T>> list;
        return list;
    }
};

}  // namespace engine

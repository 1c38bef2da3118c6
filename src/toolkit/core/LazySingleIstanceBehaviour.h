#pragma once
// Base of components of which one live instance per concrete type is found in the
// loaded scenes, or created, on first access of Instance.

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

// The qualified name a type is registered under, for log texts and created object names.
template <class T>
std::string QualifiedTypeName() {
    const engine::TypeInfo* type = engine::TypeOfOrNull<T>();
    return type != nullptr ? type->Name() : std::string(typeid(T).name());
}

template <class T>
class LazySingleIstanceBehaviour : public engine::Component {
public:
    // The recorded instance, found among the active components of type T or created first
    // when it is absent. Never absent.
    static T* Instance() {
        // Re-entrant, like the lock it stands for: T's Awake may reach Instance while it is made.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (!Recorded()) {
            const std::vector<T*> found = engine::FindObjectsOfType<T>();
            if (found.size() > 1) {
                engine::Log::Warning("[SingleIstanceBehaviour] More than one instance of '" + QualifiedTypeName<T>() +
                                     "' was found!");
            }
            Recorded() = !found.empty() && found.front() != nullptr ? found.front() : CreateInstance();
        }
        return Recorded().Get();
    }

    // Makes a new object in the active scene carrying a new T, named after T.
    static T* CreateInstance() {
        engine::SceneObject& object = engine::SceneObject::Create();
        T& component = object.AddComponent<T>();
        object.SetName(QualifiedTypeName<T>() + " (SingleIstance)");
        return &component;
    }

    // The duplicate check; a subclass that has its own Awake replaces it.
    void Awake() override {
        if (!Recorded()) return;
        T* first = engine::FindObjectOfType<T>();
        if (first != Recorded().Get()) {
            engine::Log::Warning("[SingleIstanceBehaviour] An instance of '" + QualifiedTypeName<T>() + "' already exist.");
        }
    }

protected:
    LazySingleIstanceBehaviour() = default;

private:
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
    static engine::Ref<T>& Recorded() {
        static engine::Ref<T> instance;
        return instance;
    }
};

}  // namespace Corvane::Utilities

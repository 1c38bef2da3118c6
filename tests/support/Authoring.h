#pragma once
// Sets authored fields of a component the way a scene file does, for tests that build
// objects in code.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/reflection/ReadContext.h"
#include "engine/reflection/TypeInfo.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/ContentBuilder.h"

namespace testsupport {

// Reads every key of `fields` into the component's field of that name; "#id" references go
// through `findObject` (by default: any id names the component's own object), asset paths through
// the running engine's store. False with
// `error` on the first mistake.
inline bool SetFields(engine::Component& component, const engine::Json& fields, std::string& error,
                      std::function<engine::SceneObject*(std::string_view)> findObject = nullptr) {
    engine::ReadContext context;
    engine::SceneObject* self = &component.GetSceneObject();
    context.findObject = findObject ? std::move(findObject) : [self](std::string_view) { return self; };
    if (engine::ResourceStore* store = engine::Resources::Current()) {
        context.loadAsset = [store](std::string_view path, std::type_index type) {
            return store->Load(path, type);
        };
    }
    for (const auto& [key, value] : fields.items()) {
        const engine::FieldInfo* field = component.Type()->FindField(key);
        if (field == nullptr) {
            error = "no field " + key;
            return false;
        }
        if (!field->read(static_cast<engine::Object*>(&component), value, context)) {
            error = context.Error();
            return false;
        }
    }
    return true;
}

// Adds components of registered types to a live object, in list order, each with its authored
// fields read before any of them wakes (as a scene file's object does: they wake together, in
// that order); "#id" references name objects by id or name. Fails the test on a mistake.
inline std::vector<engine::Component*> AddAuthoredTogether(
    engine::SceneObject& object, const std::vector<std::pair<std::string_view, engine::Json>>& components) {
    engine::World& world = engine::World::Current();
    std::vector<engine::Component*> added;
    {
        engine::World::BuildScope scope(world);
        for (const auto& [typeName, fields] : components) {
            const engine::TypeInfo* type = engine::TypeRegistry::Find(typeName);
            EXPECT_NE(type, nullptr) << typeName;
            engine::Component* component = object.AddComponent(*type);
            std::string error;
            EXPECT_TRUE(SetFields(*component, fields, error, [](std::string_view id) {
                return engine::SceneObject::Find(id);
            })) << error;
            added.push_back(component);
        }
    }
    world.FinishBuild(object);
    return added;
}

// One authored component, added and woken as above.
template <class T>
T& AddAuthored(engine::SceneObject& object, std::string_view typeName, const engine::Json& fields) {
    return *static_cast<T*>(AddAuthoredTogether(object, {{typeName, fields}}).front());
}

// Builds a scene document (what a scene file holds) into the active scene and wakes its roots,
// as loading the file would; asset paths load from the running engine's store, when it has one.
// False, with `error`, when the document is refused.
inline bool BuildSceneDocument(const engine::Json& document, std::string& error) {
    engine::World& world = engine::World::Current();
    engine::ContentBuilder builder(engine::Resources::Current());
    std::vector<engine::SceneObject*> roots;
    if (!builder.BuildScene(document, "test.scene.json", world.ActiveScene(), roots, error)) return false;
    for (engine::SceneObject* root : roots)
        world.FinishBuild(*root);
    return true;
}

}  // namespace testsupport

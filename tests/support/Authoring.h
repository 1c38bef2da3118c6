#pragma once
// Sets authored fields of a component the way a scene file does, for tests that build
// objects in code.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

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

// Adds a component of a registered type to a live object, with authored fields read before it
// wakes (as a scene file does); "#id" references name objects by id or name. Fails the test on
// a mistake in `fields`.
template <class T>
T& AddAuthored(engine::SceneObject& object, std::string_view typeName, const engine::Json& fields) {
    engine::World& world = engine::World::Current();
    T* component = nullptr;
    {
        engine::World::BuildScope scope(world);
        const engine::TypeInfo* type = engine::TypeRegistry::Find(typeName);
        EXPECT_NE(type, nullptr) << typeName;
        component = static_cast<T*>(object.AddComponent(*type));
        std::string error;
        EXPECT_TRUE(SetFields(*component, fields, error, [](std::string_view id) {
            return engine::SceneObject::Find(id);
        })) << error;
    }
    world.FinishBuild(object);
    return *component;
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

// Feeds arbitrary bytes to the template builder as an object template. Copying must
// either refuse with a logged error and leave nothing behind, or give a tree that runs
// a frame, takes a second copy under the first, can itself be copied as a live object,
// and is destroyed cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/World.h"
#include "engine/scenes/ObjectTemplate.h"
#include "support/FuzzSupport.h"

namespace {

engine::SceneObject* Alive(engine::ObjectHandle handle) {
    return dynamic_cast<engine::SceneObject*>(engine::ObjectTable::Resolve(handle));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Json document;
    if (!fuzzsupport::BeginInput(data, size, document)) return 0;
    engine::Engine& engine = fuzzsupport::SharedEngine();

    engine::World& world = engine.GetWorld();
    const engine::ObjectTemplate original(std::move(document), "fuzz.prefab.json");
    const std::size_t before = world.Objects().size();
    engine::SceneObject* first = engine::Instantiate(original);
    if (first == nullptr) {
        if (world.Objects().size() != before) {
            std::fprintf(stderr, "a refused template left %zu objects behind\n",
                         world.Objects().size() - before);
            std::abort();
        }
        return 0;
    }
    const engine::ObjectHandle firstHandle = first->Handle();
    engine.Step(1.0 / 60.0);
    // A second copy under the first: copies under a parent take another path through the builder.
    if (engine::SceneObject* parent = Alive(firstHandle)) {
        if (engine::SceneObject* second = engine::Instantiate(original, &parent->GetTransform())) {
            const engine::ObjectHandle secondHandle = second->Handle();
            engine.Step(1.0 / 60.0);
            engine::DestroyImmediate(Alive(secondHandle));
        }
    }
    // And a copy of the live tree, which copies fields (references, hooks, records) instead of reading them.
    if (engine::SceneObject* built = Alive(firstHandle)) {
        if (engine::SceneObject* clone = engine::Instantiate(*built)) {
            const engine::ObjectHandle cloneHandle = clone->Handle();
            engine.Step(1.0 / 60.0);
            engine::DestroyImmediate(Alive(cloneHandle));
        }
    }
    engine::DestroyImmediate(Alive(firstHandle));
    fuzzsupport::ClearWorld();
    return 0;
}

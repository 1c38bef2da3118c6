// Feeds arbitrary bytes to the scene file builder as a scene document. Whatever the
// bytes, building must either refuse with a message or give a tree that runs a frame
// and unloads cleanly; and the asset scan an asynchronous load does ahead must never fail.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/scenes/ContentBuilder.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Json document;
    if (!fuzzsupport::BeginInput(data, size, document)) return 0;
    engine::Engine& engine = fuzzsupport::SharedEngine();

    // Runs first: a loader scans the document before it is built, on a worker thread.
    (void)engine::ContentBuilder::CollectAssets(document);

    engine::World& world = engine.GetWorld();
    engine::Scene& scene = world.CreateScene("Fuzz", "Scenes/Fuzz");
    std::vector<engine::SceneObject*> roots;
    std::string error;
    engine::ContentBuilder builder(&fuzzsupport::Store());
    if (builder.BuildScene(document, "Fuzz.scene.json", scene, roots, error)) {
        // Handles, not pointers: one root's Awake may destroy another root.
        std::vector<engine::ObjectHandle> handles;
        for (engine::SceneObject* root : roots)
            handles.push_back(root->Handle());
        for (engine::ObjectHandle h : handles) {
            if (auto* root = dynamic_cast<engine::SceneObject*>(engine::ObjectTable::Resolve(h)))
                world.FinishBuild(*root);
        }
        engine.Step(1.0 / 60.0);
    } else {
        fuzzsupport::ExpectReason(error, "a refused scene document must say why");
        if (!scene.GetRootObjects().empty()) {
            std::fprintf(stderr, "a refused scene document left %zu objects behind\n",
                         scene.GetRootObjects().size());
            std::abort();
        }
    }
    world.UnloadScene(scene);
    fuzzsupport::ClearWorld();
    return 0;
}

#pragma once
// Builds object trees from scene files and object templates through the type
// registry. Building is all or nothing: on the first mistake the partly built
// objects are removed, and the error names the file, the JSON path and the cause.
//
// An object node:
//   { "id": "fader", "name": "Fader", "active": true, "layer": 0,
//     "transform": { "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1] },
//     "components": [ { "type": "Corvane.Brambleton.SceneFade", "fadeTime": 3 } ],
//     "children": [ ... ] }
// A template instance node:
//   { "template": "Prefabs/NextButton", "id": "next", "name": "Next", "transform": { ... },
//     "overrides": [ { "path": "Label", "type": "Text", "text": "Go" } ] }
// "path" names a descendant of the instance's root ("" or left out: the root itself). An
// override with an "id" (and no "type", or one as above) gives that object an id in the file
// that holds the instance, so its references can reach inside the copy:
//     { "path": "Model/Body/Head", "id": "head" }   then   "renderer": "#head"
// Ids are scoped to their file: a template's own references stay inside the template;
// overrides are read in the scope of the file that holds the instance.
//
// Objects are made "under construction" (no lifecycle calls, invisible to searches)
// until World::FinishBuild, so a scene can be built a slice at a time across frames.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/reflection/Json.h"

namespace engine {

class DataAsset;
class ObjectTemplate;
class ResourceStore;
class Scene;
class SceneObject;
class Transform;

// Builds the objects of one scene document, a slice at a time.
class SceneBuild {
public:
    SceneBuild(ResourceStore* store, Json document, std::string file, Scene& scene);
    // Removes whatever was built when the build did not succeed or its roots were not taken.
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    // Works until `budget` is spent (zero: to the end); true once finished, well or not.
    bool Continue(std::chrono::steady_clock::duration budget = {});
    bool Succeeded() const;
    const std::string& Error() const;
    // Handles of the built roots, still under construction; the caller now owns them and runs
    // World::FinishBuild on each.
    std::vector<ObjectHandle> TakeRoots();
    // The document, for the caller to dispose of (it can be large).
    Json TakeDocument();

private:
    struct State;
    std::unique_ptr<State> state_;
};

class ContentBuilder {
public:
    // Assets and templates are loaded from `store` (may be null: then none can be named).
    explicit ContentBuilder(ResourceStore* store) : store_(store) {}

    // Builds the "objects" of a scene document as roots of `scene` in one go, under
    // construction (call World::FinishBuild on the roots). False with `error` on a mistake.
    bool BuildScene(const Json& document, const std::string& file, Scene& scene, std::vector<SceneObject*>& roots,
                    std::string& error);
    // Builds a copy of a template under `parent` (or as a root of `scene`), likewise.
    SceneObject* BuildTemplate(const ObjectTemplate& original, Scene& scene, Transform* parent, std::string& error);

    // The asset paths a scene document names in asset fields and template instances, each
    // once, so an asynchronous load can decode them ahead. Safe on any thread; never fails.
    static std::vector<std::pair<std::string, std::type_index>> CollectAssets(const Json& document);

private:
    ResourceStore* store_;
};

// Reads and parses a JSON content file; false with `error` ("file: /: JSON syntax error...")
// for a missing, oversized or malformed file, the file named `shown` (by default its bare
// name). Safe on any thread.
bool ReadJsonDocument(const std::filesystem::path& file, Json& document, std::string& error,
                      std::string_view shown = {});

// A loader's "file: /json/pointer: cause" with the line and column the pointer leads to put
// after the file ("Scenes/Forest.scene.json:12:9: /objects/3/name: cause"), when the file it
// names lies below `root`; other texts unchanged. It reads the file again: for messages only.
std::string WithLineAndColumn(const std::string& error, const std::filesystem::path& root);

// Reads a data asset document ({ "type": ..., fields }) into a new data asset; null with
// `error` when it does not fit its type.
std::unique_ptr<DataAsset> ReadDataAsset(const Json& document, const std::string& file, ResourceStore* store,
                                         std::string& error);

}  // namespace engine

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
// "path" names a descendant of the instance's root ("" or left out: the root itself).
// Ids are scoped to their file: a template's own references stay inside the template;
// overrides are read in the scope of the file that holds the instance.

#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/reflection/Json.h"

namespace engine {

class ObjectTemplate;
class ResourceStore;
class Scene;
class SceneObject;
class Transform;

class ContentBuilder {
public:
    // Assets and templates are loaded from `store` (may be null: then none can be named).
    explicit ContentBuilder(ResourceStore* store) : store_(store) {}

    // Builds the "objects" of a scene document as roots of `scene`, without running any
    // lifecycle step (call World::FinishBuild on the roots). False with `error` on a mistake.
    bool BuildScene(const Json& document, const std::string& file, Scene& scene, std::vector<SceneObject*>& roots,
                    std::string& error);
    // Builds a copy of a template under `parent` (or as a root of `scene`), likewise.
    SceneObject* BuildTemplate(const ObjectTemplate& original, Scene& scene, Transform* parent, std::string& error);

    // The asset paths a scene document names in asset fields and template instances, so an
    // asynchronous load can decode them ahead. Safe on any thread; never fails.
    static std::vector<std::pair<std::string, std::type_index>> CollectAssets(const Json& document);

private:
    ResourceStore* store_;
};

// Reads and parses a JSON content file; false with `error` ("file: /: JSON syntax error...")
// for a missing, oversized or malformed file. Safe on any thread.
bool ReadJsonDocument(const std::filesystem::path& file, Json& document, std::string& error);

// Reads a data asset document ({ "type": ..., fields }) into a new data asset; null with
// `error` when it does not fit its type.
class DataAsset;
std::unique_ptr<DataAsset> ReadDataAsset(const Json& document, const std::string& file, ResourceStore* store,
                                         std::string& error);

}  // namespace engine

#pragma once
// An object template (".prefab.json"): a stored object tree with its components,
// copied into a scene on demand. It holds the parsed file; copies are built from it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/reflection/Json.h"

namespace engine {

class SceneObject;
class Transform;

class ObjectTemplate final : public Asset {
public:
    ObjectTemplate(Json root, std::string file) : root_(std::move(root)), file_(std::move(file)) {}
    // The template's root object node.
    const Json& Root() const { return root_; }
    // The file it was read from, for messages.
    const std::string& File() const { return file_; }
    // The name its root object carries.
    std::string RootName() const;

    // Keeps an asset made for this template (a model's meshes, materials, textures); its object
    // tree names it "#name" wherever an asset path goes. Embedded assets live as long as the template.
    void Embed(std::string name, std::unique_ptr<Asset> asset);
    // The embedded asset called `name` ("#mesh/0"); null when there is none.
    Asset* Embedded(std::string_view name) const;

private:
    Json root_;
    std::string file_;
    std::vector<std::pair<std::string, std::unique_ptr<Asset>>> embedded_;
};

// Copies a template into the active scene (or under `parent`), running Awake and OnEnable of
// its active part. Null, with the error logged, when the template does not build.
SceneObject* Instantiate(const ObjectTemplate& original, Transform* parent = nullptr);

}  // namespace engine

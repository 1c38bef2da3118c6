#pragma once
// An object template (".prefab.json"): a stored object tree with its components,
// copied into a scene on demand. It holds the parsed file; copies are built from it.

#include <string>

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

private:
    Json root_;
    std::string file_;
};

// Copies a template into the active scene (or under `parent`), running Awake and OnEnable of
// its active part. Null, with the error logged, when the template does not build.
SceneObject* Instantiate(const ObjectTemplate& original, Transform* parent = nullptr);

}  // namespace engine

#pragma once
// A loaded scene: a named set of root objects. Objects belong to the scene of
// their root; persistent objects live in a scene of their own that no single-mode
// load replaces.

#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    Scene(std::string name, std::string path, int handle) : name_(std::move(name)), path_(std::move(path)), handle_(handle) {}

    const std::string& Name() const { return name_; }
    // The resource path it was loaded from ("Scenes/Forest"); empty for scenes made in code.
    const std::string& Path() const { return path_; }
    // A number unique among the scenes of this run and never reused. A scene is freed when it
    // unloads; keep this (World::FindSceneByHandle) rather than the Scene across frames.
    int Handle() const { return handle_; }
    bool IsLoaded() const { return loaded_; }
    // Whether this is the scene that holds persistent objects.
    bool IsPersistentScene() const { return persistent_; }
    // Its root objects, in creation order.
    std::vector<SceneObject*> GetRootObjects() const;
    int RootCount() const { return static_cast<int>(GetRootObjects().size()); }

private:
    friend class World;
    std::string name_;
    std::string path_;
    int handle_ = 0;
    bool loaded_ = true;
    bool persistent_ = false;
};

}  // namespace engine

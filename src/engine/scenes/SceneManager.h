#pragma once
// Scenes by name from "Scenes/" in the resource store ("Scenes/Forest.scene.json").
//
// Loads take effect in step 3 of a later frame: a synchronous load in the next
// frame, an asynchronous one once its file is read and decoded on a worker thread
// (never before the next frame; exactly the next one in deterministic mode). A single-mode load replaces every loaded scene
// except the persistent objects; an additive one adds a scene. A load that fails
// (no such scene, a mistake in the file) is logged and leaves the loaded scenes as
// they were; its operation still completes, so nobody waits forever.

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/Scene.h"
#include "engine/events/Callback.h"
#include "engine/reflection/Json.h"
#include "engine/routines/AsyncOperation.h"

namespace engine {

class SceneBuild;

enum class LoadSceneMode { Single, Additive };

class SceneManager final : public EngineModule {
public:
    SceneManager();
    ~SceneManager() override;

    // The running engine's scene manager; null when none is installed.
    static SceneManager* Current();

    // Loads a scene by name in the next frame.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads a scene by name, reading and decoding it off the main thread.
    AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads a loaded scene in the next frame; its objects are destroyed and the scene freed then.
    AsyncOperation UnloadSceneAsync(Scene& scene);
    AsyncOperation UnloadSceneAsync(std::string_view name);

    // The scene new objects go to.
    Scene& GetActiveScene() const;
    // Makes a loaded scene the active one; false (with a warning) otherwise.
    bool SetActiveScene(Scene& scene);
    // A loaded scene by name; null when none is loaded by that name.
    Scene* GetSceneByName(std::string_view name) const;
    // Number of loaded scenes (the persistent one not counted).
    int SceneCount() const;
    // With this on (the default, for headless runs) an asynchronous load always completes in
    // the frame after it was asked for: the main thread waits for the worker there if it must,
    // so runs are deterministic. Interactive backends turn it off, so no frame ever waits.
    // Outside deterministic mode a large scene is also built a slice at a time, at most about
    // `sliceBudget` of main-thread time per frame, and completes when the last slice is done.
    void SetDeterministic(bool deterministic) { deterministic_ = deterministic; }
    bool IsDeterministic() const { return deterministic_; }
    void SetSliceBudget(std::chrono::microseconds budget) { sliceBudget_ = budget; }

    // Whether "Scenes/<name>" exists in the store.
    bool SceneExists(std::string_view name) const;

    // Told after a scene has loaded and its objects have run Awake and OnEnable.
    Callback<Scene&, LoadSceneMode> sceneLoaded;
    // Told after a scene has been unloaded.
    Callback<const std::string&> sceneUnloaded;
    // Told when another scene becomes the active one: by a single load (before its sceneLoaded)
    // or by SetActiveScene, as a swap through an additive load does. An overlay loaded
    // additively that nobody makes active is not told.
    Callback<Scene&> activeSceneChanged;

    void OnSceneLoads() override;

private:
    struct Parsed {
        Json document;
        std::string error;
        PreloadedAssets assets;
    };
    struct Request {
        enum class Kind { Load, Unload } kind = Kind::Load;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        bool async = false;
        std::int64_t frame = 0;
        AsyncOperation operation;
        std::future<Parsed> parsed;
        int sceneHandle = 0;  // for unloads; the scene may be gone by the time it is served
    };

    struct Building;

    ResourceStore* Store() const;
    // A load error with the line and column of the place it names.
    std::string Placed(const std::string& error) const;
    std::filesystem::path SceneFile(std::string_view name) const;
    void Perform(Request& request);
    void Begin(Request& request, Parsed parsed);
    // Continues the scene being built; true when it is finished (loaded or failed).
    bool ContinueBuilding();
    void Dispose(Json document, std::unique_ptr<SceneBuild> build = nullptr);
    static Parsed Parse(const std::filesystem::path& file, const ResourceStore* store, bool decodeAssets);

    std::deque<Request> requests_;
    std::unique_ptr<Building> building_;
    std::vector<std::future<void>> disposals_;
    std::chrono::microseconds sliceBudget_{2000};
    bool deterministic_ = true;
};

}  // namespace engine

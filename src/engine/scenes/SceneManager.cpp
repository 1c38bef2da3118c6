#include "engine/scenes/SceneManager.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/ContentBuilder.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

const std::vector<std::string> kSceneExtensions = {".scene.json"};

}  // namespace

SceneManager::~SceneManager() {
    for (Request& request : requests_) {
        if (request.parsed.valid()) request.parsed.wait();  // workers read the store's folder
    }
}

SceneManager* SceneManager::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().GetModule<SceneManager>();
}

ResourceStore* SceneManager::Store() const { return Resources::Current(); }

std::filesystem::path SceneManager::SceneFile(std::string_view name) const {
    ResourceStore* store = Store();
    if (store == nullptr) return {};
    return store->Resolve("Scenes/" + std::string(name), kSceneExtensions);
}

bool SceneManager::SceneExists(std::string_view name) const { return !SceneFile(name).empty(); }

SceneManager::Parsed SceneManager::Parse(const std::filesystem::path& file, const ResourceStore* store,
                                         bool decodeAssets) {
    Parsed parsed;
    if (!ReadJsonDocument(file, parsed.document, parsed.error)) return parsed;
    if (decodeAssets && store != nullptr) parsed.assets = store->Preload(ContentBuilder::CollectAssets(parsed.document));
    return parsed;
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    Request request;
    request.name = std::string(name);
    request.mode = mode;
    request.frame = Time::FrameCount();
    requests_.push_back(std::move(request));
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    Request request;
    request.name = std::string(name);
    request.mode = mode;
    request.async = true;
    request.frame = Time::FrameCount();
    const std::filesystem::path file = SceneFile(name);
    if (!file.empty()) {
        const ResourceStore* store = Store();
        request.parsed = std::async(std::launch::async, [file, store] { return Parse(file, store, true); });
    }
    AsyncOperation operation = request.operation;
    requests_.push_back(std::move(request));
    return operation;
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene& scene) {
    Request request;
    request.kind = Request::Kind::Unload;
    request.name = scene.Name();
    request.scene = &scene;
    request.sceneHandle = scene.Handle();
    request.frame = Time::FrameCount();
    AsyncOperation operation = request.operation;
    requests_.push_back(std::move(request));
    return operation;
}

AsyncOperation SceneManager::UnloadSceneAsync(std::string_view name) {
    Scene* scene = GetSceneByName(name);
    if (scene == nullptr) {
        Log::Warning("Scene '" + std::string(name) + "' is not loaded, so it cannot be unloaded");
        AsyncOperation done;
        done.Complete();
        return done;
    }
    return UnloadSceneAsync(*scene);
}

Scene& SceneManager::GetActiveScene() const { return World::Current().ActiveScene(); }

bool SceneManager::SetActiveScene(Scene& scene) {
    if (!World::Current().SetActiveScene(scene)) {
        Log::Warning("Scene '" + scene.Name() + "' is not loaded, so it cannot become the active scene");
        return false;
    }
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const { return World::Current().FindScene(name); }

int SceneManager::SceneCount() const { return static_cast<int>(World::Current().LoadedScenes().size()); }

void SceneManager::OnSceneLoads() {
    const std::int64_t frame = Time::FrameCount();
    // Requests run in the order they were made; a load still decoding holds back the ones after it.
    while (!requests_.empty()) {
        Request& request = requests_.front();
        if (request.frame >= frame) break;
        if (request.parsed.valid() && !deterministic_ &&
            request.parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            break;
        }
        Request taken = std::move(request);
        requests_.pop_front();
        Perform(taken);
    }
}

void SceneManager::Perform(Request& request) {
    if (request.kind == Request::Kind::Unload) {
        World& world = World::Current();
        bool loaded = false;
        for (Scene* scene : world.LoadedScenes()) loaded = loaded || scene == request.scene;
        if (loaded && request.scene->Handle() == request.sceneHandle) {
            world.UnloadScene(*request.scene);
            sceneUnloaded(request.name);
        }
        request.operation.Complete();
        return;
    }
    Parsed parsed;
    if (request.parsed.valid()) {
        parsed = request.parsed.get();
    } else {
        const std::filesystem::path file = SceneFile(request.name);
        if (file.empty()) {
            Log::Error("Scene '" + request.name + "' couldn't be loaded: there is no Scenes/" + request.name +
                       ".scene.json in the content folder");
            request.operation.Complete();
            return;
        }
        parsed = Parse(file, Store(), false);
    }
    Load(request, std::move(parsed));
    request.operation.Complete();
}

void SceneManager::Load(Request& request, Parsed parsed) {
    if (!parsed.error.empty()) {
        Log::Error("Scene '" + request.name + "' couldn't be loaded: " + parsed.error);
        return;
    }
    ResourceStore* store = Store();
    if (store != nullptr) store->Adopt(std::move(parsed.assets));
    World& world = World::Current();
    Scene& scene = world.CreateScene(request.name, "Scenes/" + request.name);
    std::vector<SceneObject*> roots;
    std::string error;
    ContentBuilder builder(store);
    if (!builder.BuildScene(parsed.document, request.name + ".scene.json", scene, roots, error)) {
        Log::Error("Scene '" + request.name + "' couldn't be loaded: " + error);
        world.UnloadScene(scene);
        return;
    }
    if (request.mode == LoadSceneMode::Single) {
        for (Scene* other : world.LoadedScenes()) {
            if (other != &scene) {
                const std::string name = other->Name();
                world.UnloadScene(*other);
                sceneUnloaded(name);
            }
        }
        world.SetActiveScene(scene);
    }
    std::vector<ObjectHandle> handles;
    for (SceneObject* root : roots) handles.push_back(root->Handle());
    for (ObjectHandle h : handles) {
        if (auto* root = dynamic_cast<SceneObject*>(ObjectTable::Resolve(h))) world.FinishBuild(*root);
    }
    Log::Info("Scene '" + scene.Name() + "' loaded (" + (request.mode == LoadSceneMode::Single ? "single" : "additive") +
              ")");
    sceneLoaded(scene, request.mode);
}

REGISTER_ENUM(LoadSceneMode, "LoadSceneMode") {
    type.Value("Single", LoadSceneMode::Single).Value("Additive", LoadSceneMode::Additive);
}

}  // namespace engine

/*
 * Queues scene loads and unloads and carries them out in OnSceneLoads, strictly in the order they
 * were asked for. Each request is stamped with its frame and served in a later one. An unload is
 * done in one go; a load is parsed, on a worker if asynchronous, then becomes the single scene
 * under construction, which ContinueBuilding advances through building and waking, over several
 * frames if need be. While that scene is unfinished, the requests behind it wait. Failed loads are
 * logged and their operations still complete.
 */
#include "engine/scenes/SceneManager.h"

#include "engine/core/Worker.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/ContentBuilder.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

const std::vector<std::string> kSceneExtensions = {".scene.json"};

}  // namespace

// State of the one load in progress, kept between frames. It takes over the request, so the
// operation can be completed when the load ends; `scene` is a plain pointer to a scene created by
// the world.
struct SceneManager::Building {
    Request request;
    Scene* scene = nullptr;
    std::unique_ptr<SceneBuild> build;
    // Once built: the roots waking up, a slice at a time, and the Starts held until all are awake.
    std::vector<ObjectHandle> roots;
    std::size_t nextRoot = 0;
    bool waking = false;
    std::vector<ObjectHandle> starts;
};

SceneManager::SceneManager() = default;

// Drops the unfinished build, then waits for the queued decodes and the disposals, so no worker
// started here outlives the manager.
SceneManager::~SceneManager() {
    building_.reset();
    for (Request& request : requests_) {
        if (request.parsed.valid()) request.parsed.wait();  // workers read the store's folder
    }
    for (auto& disposal : disposals_) disposal.wait();
}

void SceneManager::Dispose(Json document, std::unique_ptr<SceneBuild> build) {
    // Freeing a large parsed file, and the bookkeeping of its build (ids, pending fields), is
    // as slow as making them; a worker does it. Neither touches an engine object: the build's
    // roots have been taken.
    disposals_.erase(std::remove_if(disposals_.begin(), disposals_.end(),
                                    [](std::future<void>& f) {
                                        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                    }),
                     disposals_.end());
    if (document.is_null() && build == nullptr) return;
    // The pair holds a unique_ptr and can't be copied; sharing it keeps the lambda below copyable.
    auto held = std::make_shared<std::pair<Json, std::unique_ptr<SceneBuild>>>(std::move(document), std::move(build));
    disposals_.push_back(StartWorker([held]() mutable { held.reset(); }));
}

SceneManager* SceneManager::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().GetModule<SceneManager>();
}

ResourceStore* SceneManager::Store() const { return Resources::Current(); }

std::string SceneManager::Placed(const std::string& error) const {
    const ResourceStore* store = Store();
    return store == nullptr ? error : WithLineAndColumn(error, store->Root());
}

// "Forest" is looked up as "Scenes/Forest" with the extension ".scene.json". An empty path means
// there is no store or no such file, which SceneExists and both kinds of load rely on.
std::filesystem::path SceneManager::SceneFile(std::string_view name) const {
    ResourceStore* store = Store();
    if (store == nullptr) return {};
    return store->Resolve("Scenes/" + std::string(name), kSceneExtensions);
}

bool SceneManager::SceneExists(std::string_view name) const { return !SceneFile(name).empty(); }

// Runs on a worker for asynchronous loads and on the main thread otherwise, so it works only from
// its arguments. On failure `error` is set and no assets are decoded. The file is named relative
// to the root, as Placed needs to find it again.
SceneManager::Parsed SceneManager::Parse(const std::filesystem::path& file, const ResourceStore* store,
                                         bool decodeAssets) {
    Parsed parsed;
    // Messages name the file as the author knows it, below the content folder.
    const std::filesystem::path shown =
        store != nullptr ? file.lexically_relative(store->Root()) : file.filename();
    if (!ReadJsonDocument(file, parsed.document, parsed.error, shown.generic_string())) return parsed;
    if (decodeAssets && store != nullptr) parsed.assets = store->Preload(ContentBuilder::CollectAssets(parsed.document));
    return parsed;
}

// Only queues the request; a missing scene is reported when Perform serves it. The frame stamp
// holds it back: asked for in frame 10, it is served in frame 11 at the earliest.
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
    // The path is resolved now, on the calling thread, and only the parsing goes to a worker.
    // Without a file `parsed` stays invalid, and Perform looks the scene up again and logs the
    // error there.
    if (!file.empty()) {
        const ResourceStore* store = Store();
        request.parsed = StartWorker([file, store] { return Parse(file, store, true); });
    }
    // Copied before the request is moved into the queue, since `request` must not be read after
    // that.
    AsyncOperation operation = request.operation;
    requests_.push_back(std::move(request));
    return operation;
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene& scene) {
    Request request;
    request.kind = Request::Kind::Unload;
    request.name = scene.Name();
    // The handle finds the scene again later without risking a dangling pointer; the name is kept
    // for sceneUnloaded, which is told once the scene is gone.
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
        // Nothing is queued here, so the operation is completed at once and a caller waiting on it
        // carries on.
        AsyncOperation done;
        done.Complete();
        return done;
    }
    return UnloadSceneAsync(*scene);
}

Scene& SceneManager::GetActiveScene() const { return World::Current().ActiveScene(); }

bool SceneManager::SetActiveScene(Scene& scene) {
    World& world = World::Current();
    const Scene* before = &world.ActiveScene();
    if (!world.SetActiveScene(scene)) {
        Log::Warning("Scene '" + scene.Name() + "' is not loaded, so it cannot become the active scene");
        return false;
    }
    // Making the active scene active again succeeds without telling anyone.
    if (before != &scene) activeSceneChanged(scene);
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const { return World::Current().FindScene(name); }

int SceneManager::SceneCount() const { return static_cast<int>(World::Current().LoadedScenes().size()); }

void SceneManager::OnSceneLoads() {
    const std::int64_t frame = Time::FrameCount();
    // Requests run in the order they were made; a load still decoding or building holds back the
    // ones after it.
    while (!requests_.empty() || building_ != nullptr) {
        if (building_ != nullptr) {
            // False means the scene needs another frame; true means it loaded or failed, so the
            // next request may start in this same call.
            if (!ContinueBuilding()) break;
            continue;
        }
        Request& request = requests_.front();
        // Stamps never decrease along the queue, so if the front is too new, so are the rest. This
        // also ends the loop when game code run from here asks for more scenes: those carry the
        // current frame and wait for the next.
        if (request.frame >= frame) break;
        // In deterministic mode an unfinished decode isn't skipped: Perform then blocks in get()
        // until the worker is done.
        if (request.parsed.valid() && !deterministic_ &&
            request.parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            break;
        }
        // Taken off the queue before it is performed, because callbacks run from Perform may add
        // requests.
        Request taken = std::move(request);
        requests_.pop_front();
        Perform(taken);
    }
}

void SceneManager::Perform(Request& request) {
    if (request.kind == Request::Kind::Unload) {
        World& world = World::Current();
        Scene* scene = world.FindSceneByHandle(request.sceneHandle);
        // A scene that is already gone, not loaded or persistent is left alone and sceneUnloaded
        // stays silent, but the operation completes either way.
        if (scene != nullptr && scene->IsLoaded() && !scene->IsPersistentScene()) {
            world.UnloadScene(*scene);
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
        // Reached by synchronous loads, and by asynchronous ones whose file was missing when they
        // were queued. Assets are not decoded ahead here.
        parsed = Parse(file, Store(), false);
    }
    Begin(request, std::move(parsed));
}

void SceneManager::Begin(Request& request, Parsed parsed) {
    // Checked before a scene is created, so a file that doesn't parse leaves the world as it was.
    if (!parsed.error.empty()) {
        Log::Error("Scene '" + request.name + "' couldn't be loaded: " + Placed(parsed.error));
        request.operation.Complete();
        return;
    }
    ResourceStore* store = Store();
    // The store takes over the decoded assets before the build that refers to them begins.
    if (store != nullptr) store->Adopt(std::move(parsed.assets));
    World& world = World::Current();
    building_ = std::make_unique<Building>();
    building_->scene = &world.CreateScene(request.name, "Scenes/" + request.name, false);
    building_->build = std::make_unique<SceneBuild>(
        store, std::move(parsed.document), "Scenes/" + request.name + ".scene.json", *building_->scene);
    // Moved last, since the lines above still read the request's name.
    building_->request = std::move(request);
}

bool SceneManager::ContinueBuilding() {
    Building& b = *building_;
    // Only asynchronous loads outside deterministic mode are spread over frames. For the others
    // each time check below is switched off, so all roots wake in one call.
    const bool sliced = !deterministic_ && b.request.async;
    const auto budget = sliced ? std::chrono::steady_clock::duration(sliceBudget_) : std::chrono::steady_clock::duration::zero();
    const auto started = std::chrono::steady_clock::now();
    World& world = World::Current();
    Request& request = b.request;
    Scene& scene = *b.scene;
    if (!b.waking) {
        if (!b.build->Continue(budget)) return false;
        if (!b.build->Succeeded()) {
            Log::Error("Scene '" + request.name + "' couldn't be loaded: " + Placed(b.build->Error()));
            // Emptying building_ lets the queue go on, while the local keeps `b` and `request`
            // alive. The build goes before the scene, because it was made with a reference to it.
            std::unique_ptr<Building> failed = std::move(building_);
            failed->build.reset();  // removes what was built
            world.DiscardScene(*failed->scene);
            failed->request.operation.Complete();
            return true;
        }
        // The roots and the document must be taken out before the build is handed to Dispose,
        // which may free it on another thread.
        b.roots = b.build->TakeRoots();
        Json document = b.build->TakeDocument();
        Dispose(std::move(document), std::move(b.build));
        world.MarkLoaded(scene);
        if (request.mode == LoadSceneMode::Single) {
            // By handle: the teardown of one scene runs game code, which may unload another.
            std::vector<int> others;
            for (Scene* other : world.LoadedScenes()) {
                if (other != &scene) others.push_back(other->Handle());
            }
            for (int handle : others) {
                Scene* other = world.FindSceneByHandle(handle);
                if (other == nullptr || !other->IsLoaded()) continue;
                // Copied because the scene's own name can't be read once it is unloaded.
                const std::string name = other->Name();
                world.UnloadScene(*other);
                sceneUnloaded(name);
            }
            // The switch is announced before any root of the new scene is woken below.
            world.SetActiveScene(scene);
            activeSceneChanged(scene);
        }
        // Later calls skip the build phase and resume at nextRoot.
        b.waking = true;
        // A frame whose budget the build has spent wakes nothing more: the waking starts fresh
        // in the next one.
        if (sliced && std::chrono::steady_clock::now() - started >= budget) return false;
    }
    // Wake the roots; every Awake of the scene comes before any of its Starts.
    const std::size_t firstRoot = b.nextRoot;
    while (b.nextRoot < b.roots.size()) {
        // At least one root wakes per call, however slow it is. With a budget of 2000 µs, a first
        // root taking 3000 µs ends the slice after one, and the next call goes on with the second.
        if (sliced && b.nextRoot > firstRoot && std::chrono::steady_clock::now() - started >= budget) return false;
        // An Awake may have destroyed a later root; its handle then resolves to null and it is
        // passed over.
        if (auto* root = dynamic_cast<SceneObject*>(ObjectTable::Resolve(b.roots[b.nextRoot]))) {
            world.FinishBuild(*root, &b.starts);
        }
        ++b.nextRoot;
    }
    // The held Starts run in this frame's step 4 and cost about what waking did, so a frame
    // that has spent half its budget leaves them to the next one.
    if (sliced && b.nextRoot > firstRoot && std::chrono::steady_clock::now() - started >= budget / 2) return false;
    // With a budget of 2000 µs, waking that took 1200 µs has returned above. The next call finds
    // no root left to wake, so the half-budget test no longer applies and the Starts are queued.
    world.QueueStarts(b.starts);
    std::unique_ptr<Building> done = std::move(building_);  // keeps `request` and `scene` alive below
    Log::Info("Scene '" + scene.Name() + "' loaded (" + (request.mode == LoadSceneMode::Single ? "single" : "additive") +
              ")");
    // Handlers run when the scene's roots are awake, and before the operation completes.
    sceneLoaded(scene, request.mode);
    request.operation.Complete();
    return true;
}

REGISTER_ENUM(LoadSceneMode, "LoadSceneMode") {
    type.Value("Single", LoadSceneMode::Single).Value("Additive", LoadSceneMode::Additive);
}

}  // namespace engine

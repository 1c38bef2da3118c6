/*
 * Keeps the one engine the fuzz targets share, with the small content folder its loads read from,
 * and the helpers that parse an input, report a refusal and abort on a broken rule. The first
 * SharedEngine call silences the log, writes the folder and adds the modules; later calls hand
 * back the same engine, so its world carries over from input to input. A target that builds
 * objects therefore starts with BeginInput, which also refills the spawn budget, and ends with
 * ClearWorld. The Fuzz.* types registered here give documents fields to fill and operations to
 * call, and those operations move, copy, reparent and destroy objects while a frame runs.
 */
#include "support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/animation/AnimationModule.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "support/TempContent.h"

namespace fuzzsupport {
namespace {

// Copies of templates one input may make through Probe.Spawn. Spawned probes may spawn
// again in the same frame; without a bound one input could fill the memory limit.
constexpr int kSpawnBudget = 8;
// Shared by all probes of an input, not kept per probe. BeginInput refills it; ClearWorld does
// not.
int g_spawnsLeft = kSpawnBudget;

// Teardown that keeps bringing objects back is a fault of its own; this many rounds is far
// more than any honest tree needs.
constexpr int kMaxClearRounds = 100000;

// Pairs of a path below the content root and the text written there. Some are meant to be awkward:
// Self has itself as a child, Broken ends in the middle of an object, Loop is its own next, and
// Ping and Pong point at each other. The documents name fields and operations as the registrations
// below spell them, so a rename there has to be made here too.
const char* const kFiles[][2] = {
    {"Prefabs/A.prefab.json", R"({ "id": "a", "name": "A",
  "components": [ { "type": "Fuzz.Probe", "count": 2, "label": "a", "target": "#eye",
                    "onStart": [ { "call": "#a/Fuzz.Probe.Ping" } ] } ],
  "children": [ { "id": "eye", "name": "Eye", "transform": { "position": [0, 1, 0] },
                  "components": [ { "type": "Fuzz.Beacon", "range": 3, "partner": "#a/Fuzz.Probe" } ] } ] })"},
    {"Prefabs/B.prefab.json", R"({ "id": "b", "name": "B",
  "children": [ { "template": "Prefabs/A", "id": "inner",
                  "overrides": [ { "path": "Eye", "type": "Fuzz.Beacon", "range": 5 } ] } ] })"},
    {"Prefabs/Spawner.prefab.json", R"({ "id": "s", "name": "Spawner",
  "components": [ { "type": "Fuzz.Probe", "spawn": "Prefabs/A",
                    "onStart": [ { "call": "#s/Fuzz.Probe.Spawn" } ] } ] })"},
    {"Prefabs/Self.prefab.json", R"({ "name": "Self", "children": [ { "template": "Prefabs/Self" } ] })"},
    {"Prefabs/Broken.prefab.json", R"({ "name": "Broken", )"},
    {"Notes/Hello.txt", "Once upon a time"},
    {"Data/Base.asset.json", R"({ "type": "Fuzz.Tuning", "level": 1, "title": "base" })"},
    {"Data/Chain.asset.json", R"({ "type": "Fuzz.Tuning", "level": 2, "next": "Data/Base" })"},
    {"Data/Loop.asset.json", R"({ "type": "Fuzz.Tuning", "next": "Data/Loop" })"},
    {"Data/Ping.asset.json", R"({ "type": "Fuzz.Tuning", "next": "Data/Pong" })"},
    {"Data/Pong.asset.json", R"({ "type": "Fuzz.Tuning", "next": "Data/Ping" })"},
    {"Animations/Wave.anim.json", R"({ "length": 1, "loop": true,
  "curves": [ { "path": "", "property": "localPosition.y", "keys": [[0, 0], [0.5, 1], [1, 0]] },
              { "path": "Eye", "property": "localEulerAngles.z", "keys": [[0, -10], [1, 10]] },
              { "path": "Eye", "property": "active", "keys": [[0, 1, 0, "step"], [0.5, 0, "step", "step"]] } ],
  "events": [ { "frame": 6, "operation": "Ping" }, { "time": 0.5, "operation": "Count", "arg": 2 },
              { "time": 0.9, "operation": "Say", "arg": "wave" } ] })"},
    {"Animations/Hop.anim.json", R"({ "length": 0.5,
  "curves": [ { "path": "", "property": "localScale.y", "keys": [[0, 1], [0.25, 2], [0.5, 1]] } ],
  "events": [ { "time": 0.25, "operation": "Spawn" }, { "time": 0.5, "operation": "DestroyTarget" } ] })"},
    {"Animations/Still.anim.json", R"({ "length": 2, "curves": [] })"},
};

// The folder of kFiles; a fuzzing run without it would only test the harness, so it stops.
const std::filesystem::path& ContentRoot() {
    static const testsupport::TempContent folder;
    // A static initializer, so the files are written once per process, on the first call. The
    // folder is declared before it because the lambda writes into it.
    static const bool written = [] {
        if (folder.Root().empty()) {
            std::fprintf(stderr, "fuzz: cannot make a temporary content folder; check that TMPDIR is writable\n");
            std::abort();
        }
        for (const auto& [relative, text] : kFiles) folder.Write(relative, text);
        return true;
    }();
    (void)written;
    return folder.Root();
}

}  // namespace

// --- Fuzz types ------------------------------------------------------------------

REGISTER_ENUM(Gait, "Fuzz.Gait") {
    type.Value("Still", Gait::Still).Value("Walk", Gait::Walk).Value("Run", Gait::Run);
}

REGISTER_RECORD(Stop, "Fuzz.Stop") {
    type.Field("at", &Stop::at)
        .Field("wait", &Stop::wait)
        .Field("note", &Stop::note)
        .Field("marks", &Stop::marks)
        .Field("gait", &Stop::gait)
        .Field("lookAt", &Stop::lookAt);
}

// The hooks fire in this order, and count and label are read only when their own hook is reached,
// so an onStart call that changes count also changes what onCount passes on.
void Probe::Start() {
    onStart.Invoke();
    onCount.Invoke(count);
    onSay.Invoke(label);
}

void Probe::Update() {
    // Scaled by the frame time: offset (3, 0, 0) at speed 2 moves 0.1 along x in a step of 1/60 s.
    GetTransform().Translate(offset * (speed * engine::Time::DeltaTime()));
    // The remainder wraps the ping count round the route: with 3 stops and 7 pings it faces stop
    // 1. The empty check must come first, as a remainder by zero is undefined.
    if (!route.empty()) GetTransform().LookAt(route[static_cast<std::size_t>(pings_) % route.size()].at);
    // Comes after the route, so a set anchor has the last word on where the probe faces.
    if (engine::Transform* a = anchor.Get()) GetTransform().LookAt(*a);
    onUpdate.Invoke();
}

// Multiplies the present scale, so calls add up: three calls with factor 2 take a scale of 1 to 8.
void Probe::Scale(float factor) {
    GetTransform().SetLocalScale(GetTransform().LocalScale() * factor);
}

void Probe::Show(bool visible) {
    if (engine::SceneObject* object = target.Get()) object->SetActive(visible);
}

// Gathers the single template and the list first and copies afterwards, so the loop that makes
// objects does not walk the probe's own fields while new objects may be running code. Unset
// references are skipped.
void Probe::Spawn() {
    std::vector<const engine::ObjectTemplate*> wanted;
    if (const engine::ObjectTemplate* one = spawn.Get()) wanted.push_back(one);
    for (const auto& each : spawns) {
        if (const engine::ObjectTemplate* t = each.Get()) wanted.push_back(t);
    }
    for (const engine::ObjectTemplate* t : wanted) {
        if (g_spawnsLeft <= 0) return;
        // Taken before the copy is made, so a spawn set off from inside Instantiate already sees
        // the smaller budget. Four templates per call use up the 8 in two calls; a third makes
        // nothing.
        --g_spawnsLeft;
        engine::Instantiate(*t, &GetTransform());
    }
}

void Probe::DestroyTarget() {
    engine::Destroy(target.Get());
}

// Without an anchor the parent stays as it is; Detach is the operation that clears it.
void Probe::Reparent() {
    if (engine::Transform* a = anchor.Get()) GetTransform().SetParent(a, true);
}

void Probe::Detach() {
    GetTransform().SetParent(nullptr, true);
}

REGISTER_COMPONENT(Probe, "Fuzz.Probe") {
    type.Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("loud", &Probe::loud)
        .Field("size", &Probe::size)
        .Field("offset", &Probe::offset)
        .Field("extra", &Probe::extra)
        .Field("turn", &Probe::turn)
        .Field("tint", &Probe::tint)
        .Field("mask", &Probe::mask)
        .Field("gait", &Probe::gait)
        .Field("home", &Probe::home)
        .Field("target", &Probe::target)
        .Field("anchor", &Probe::anchor)
        .Field("partner", &Probe::partner)
        .Field("spawn", &Probe::spawn)
        .Field("notes", &Probe::notes)
        .Field("tuning", &Probe::tuning)
        .Field("numbers", &Probe::numbers)
        .Field("weights", &Probe::weights)
        .Field("words", &Probe::words)
        .Field("route", &Probe::route)
        .Field("others", &Probe::others)
        .Field("spawns", &Probe::spawns)
        .Field("onStart", &Probe::onStart)
        .Field("onUpdate", &Probe::onUpdate)
        .Field("onCount", &Probe::onCount)
        .Field("onSay", &Probe::onSay)
        .Operation("Ping", &Probe::Ping)
        .Operation("Count", &Probe::Count)
        .Operation("Say", &Probe::Say)
        .Operation("Scale", &Probe::Scale)
        .Operation("Show", &Probe::Show)
        .Operation("Follow", &Probe::Follow)
        .Operation("Spawn", &Probe::Spawn)
        .Operation("DestroyTarget", &Probe::DestroyTarget)
        .Operation("Reparent", &Probe::Reparent)
        .Operation("Detach", &Probe::Detach);
}

// Base brings in Probe's fields and operations: the Eye beacon in Prefabs/A sets partner, which
// only Probe registers.
REGISTER_COMPONENT(Beacon, "Fuzz.Beacon") {
    type.Base<Probe>().Field("range", &Beacon::range).Operation("Blink", &Beacon::Blink);
}

REGISTER_COMPONENT(Shape, "Fuzz.Shape") {}

// The next field is what lets one asset lead to another, as the Chain, Loop, Ping and Pong files
// do.
REGISTER_DATA_ASSET(Tuning, "Fuzz.Tuning") {
    type.Field("level", &Tuning::level)
        .Field("big", &Tuning::big)
        .Field("gain", &Tuning::gain)
        .Field("title", &Tuning::title)
        .Field("enabled", &Tuning::enabled)
        .Field("range", &Tuning::range)
        .Field("tint", &Tuning::tint)
        .Field("mask", &Tuning::mask)
        .Field("gait", &Tuning::gait)
        .Field("steps", &Tuning::steps)
        .Field("tags", &Tuning::tags)
        .Field("stops", &Tuning::stops)
        .Field("prefab", &Tuning::prefab)
        .Field("notes", &Tuning::notes)
        .Field("next", &Tuning::next)
        .Field("prefabs", &Tuning::prefabs)
        .Field("onUse", &Tuning::onUse)
        .Operation("Use", &Tuning::Use);
}

// --- The shared engine -----------------------------------------------------------

engine::Engine& SharedEngine() {
    // Made on first use and never deleted, so no engine teardown runs at process exit. QuietLog
    // comes first so that setting up the modules is already covered by it.
    static engine::Engine* const shared = [] {
        QuietLog();
        auto* made = new engine::Engine();
        made->AddModule<engine::ResourcesModule>(ContentRoot());
        // Animators in content and in the animation targets move and fire their clip events.
        made->AddModule<engine::AnimationModule>();
        return made;
    }();
    return *shared;
}

// Makes the engine if there is none yet, so it can be called at any point. The module needs no
// null check because SharedEngine adds it itself.
engine::ResourceStore& Store() {
    return SharedEngine().GetModule<engine::ResourcesModule>()->Store();
}

// Failure comes back as a discarded value, which callers test with is_discarded(). Null would not
// do as the mark, since a bare null is valid JSON. The parser's message only goes to Note.
engine::Json ParseInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // The readers' own parse, with its nesting limit: a value deeper than files may be never
    // reaches a reader, so the targets must not hand one over either.
    engine::Json document;
    std::string error;
    if (!engine::ParseJson(std::string_view(text, size), document, error)) {
        Note(error);
        return engine::Json(engine::Json::value_t::discarded);
    }
    return document;
}

void Note(const std::string& text) {
    // The variable is looked up once, so changing it later in the process has no effect.
    static const bool enabled = std::getenv("BRAMBLETON_FUZZ_LOG") != nullptr;
    if (enabled) std::fprintf(stderr, "[refused] %s\n", text.c_str());
}

// Does not return, so callers need no branch after it. The abort is what makes libFuzzer report
// the input as a crash and save it.
void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void ExpectReason(const std::string& error, const char* what) {
    Note(error);
    if (error.empty()) Fail(what);
}

void QuietLog() {
    // Quiet by default: a fuzzer runs millions of inputs. Set BRAMBLETON_FUZZ_LOG to see why one
    // was refused.
    static const bool quiet = [] {
        if (std::getenv("BRAMBLETON_FUZZ_LOG") == nullptr) engine::Log::SetTerminalEnabled(false);
        return true;
    }();
    (void)quiet;
}

// On false the document holds the discarded value and the target should return without building
// anything.
bool BeginInput(const std::uint8_t* data, std::size_t size, engine::Json& document) {
    (void)SharedEngine();
    document = ParseInput(data, size);
    if (document.is_discarded()) return false;
    // Each accepted input gets the full budget, so how much it may spawn does not depend on the
    // inputs run before it.
    g_spawnsLeft = kSpawnBudget;
    return true;
}

// Takes whichever object is first, climbs to its root and destroys that whole tree, then looks at
// the list afresh, because a teardown may remove or add other objects. Three separate trees take
// three rounds, however many children they have, unless teardown changes that.
void ClearWorld() {
    engine::World& world = SharedEngine().GetWorld();
    for (int round = 0; !world.Objects().empty(); ++round) {
        if (round == kMaxClearRounds) {
            std::fprintf(stderr, "fuzz: objects keep coming back while the world is cleared\n");
            std::abort();
        }
        world.DestroyImmediate(&world.Objects().front()->GetTransform().Root().GetSceneObject());
    }
}

}  // namespace fuzzsupport

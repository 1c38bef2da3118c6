#pragma once
// What the content fuzz targets share: one engine for the whole process with a
// resource store on a small folder of valid content, fuzz-only types with every
// kind of authored field, and the clean-up that keeps one input from leaking
// objects into the next.
//
// The content folder (written once in the system's temporary folder, removed at exit):
//   Prefabs/A         a root with a Fuzz.Probe and a child "Eye" with a Fuzz.Beacon
//   Prefabs/B         holds an instance of A with an override on "Eye"
//   Prefabs/Spawner   a Fuzz.Probe that copies Prefabs/A when it starts
//   Prefabs/Self      an instance of itself (refused when built)
//   Prefabs/Broken    not JSON
//   Notes/Hello       a text asset
//   Data/Base         a Fuzz.Tuning
//   Data/Chain        a Fuzz.Tuning whose "next" is Data/Base
//   Data/Loop         a Fuzz.Tuning whose "next" is itself
//   Data/Ping, Pong   two Fuzz.Tunings whose "next" is each other
//   Animations/Wave   a looping clip moving the root and "Eye", with events calling Probe operations
//   Animations/Hop    a clip whose events spawn a copy and destroy the probe's target
//   Animations/Still  a clip without curves
// The cyclic ones are authoring mistakes a loader must survive; they are left out of the
// dictionary so the fuzzers spend their time elsewhere, and fuzz/regressions names them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/events/EventHook.h"
#include "engine/math/Math.h"
#include "engine/reflection/Json.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/ObjectTemplate.h"

namespace fuzzsupport {

enum class Gait { Still, Walk, Run };

// A record held in fields and lists.
struct Stop {
    REFLECTED_TYPE(Stop);

public:
    engine::Vector3 at;
    float wait = 0.5f;
    std::string note;
    std::vector<int> marks;
    Gait gait = Gait::Walk;
    engine::Ref<engine::SceneObject> lookAt;
};

class Tuning;

// A component with one field of each kind content can set, and operations with and
// without an argument that reach back into the world (copying, destroying, moving).
class Probe : public engine::Component {
    REFLECTED_TYPE(Probe);

public:
    int count = 0;
    float speed = 1.0f;
    std::string label;
    bool loud = false;
    engine::Vector2 size;
    engine::Vector3 offset;
    engine::Vector4 extra;
    engine::Quaternion turn;
    engine::Color tint = engine::Color::White;
    engine::LayerMask mask;
    Gait gait = Gait::Still;
    Stop home;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Probe> partner;
    engine::Ref<engine::ObjectTemplate> spawn;
    engine::Ref<engine::TextAsset> notes;
    engine::Ref<Tuning> tuning;
    std::vector<int> numbers;
    std::vector<float> weights;
    std::vector<std::string> words;
    std::vector<Stop> route;
    std::vector<engine::Ref<engine::SceneObject>> others;
    std::vector<engine::Ref<engine::ObjectTemplate>> spawns;
    engine::EventHook<> onStart;
    engine::EventHook<> onUpdate;
    engine::EventHook<int> onCount;
    engine::EventHook<std::string> onSay;

    void Start() override;
    void Update() override;

    void Ping() { ++pings_; }
    void Count(int value) { count += value; }
    void Say(const std::string& text) { label = text; }
    void Scale(float factor);
    void Show(bool visible);
    void Follow(engine::SceneObject* object) { target = object; }
    // Copies `spawn` (and every template of `spawns`) under this object.
    void Spawn();
    void DestroyTarget();
    void Reparent();
    void Detach();

private:
    int pings_ = 0;
};

// A derived component: inherits every field and operation of Probe.
class Beacon : public Probe {
    REFLECTED_TYPE(Beacon);

public:
    float range = 1.0f;
    void Blink() { range = -range; }
};

// An abstract component type: content that names it must be refused.
class Shape : public engine::Component {
    REFLECTED_TYPE(Shape);

public:
    virtual float Area() const = 0;
};

// A data asset with the fields whose written form reads back exactly.
class Tuning : public engine::DataAsset {
    REFLECTED_TYPE(Tuning);

public:
    int level = 0;
    long long big = 0;
    float gain = 1.0f;
    std::string title;
    bool enabled = true;
    engine::Vector2 range;
    engine::Color tint = engine::Color::White;
    engine::LayerMask mask;
    Gait gait = Gait::Still;
    std::vector<int> steps;
    std::vector<std::string> tags;
    std::vector<Stop> stops;
    engine::Ref<engine::ObjectTemplate> prefab;
    engine::Ref<engine::TextAsset> notes;
    engine::Ref<Tuning> next;
    std::vector<engine::Ref<engine::ObjectTemplate>> prefabs;
    engine::EventHook<> onUse;

    void Use() { ++uses_; }

private:
    int uses_ = 0;
};

// The process's engine, with a ResourcesModule on the content folder and an AnimationModule;
// made on first use, with the terminal log silenced. Never destroyed: libFuzzer leaves
// through exit().
engine::Engine& SharedEngine();
// The store of the shared engine.
engine::ResourceStore& Store();

// Parses the input as the readers do (ParseJson, with its nesting limit); a discarded value
// when it is not JSON or nests too deep.
engine::Json ParseInput(const std::uint8_t* data, std::size_t size);

// Prints why an input was refused, when BRAMBLETON_FUZZ_LOG is set (for reading reproducers).
void Note(const std::string& text);
// Stops the run because a check of the target failed; `what` says which.
[[noreturn]] void Fail(const char* what);
// A refusal always says why: notes `error`, and fails with `what` when it is empty.
void ExpectReason(const std::string& error, const char* what);
// Silences the terminal log unless BRAMBLETON_FUZZ_LOG is set (SharedEngine does it too); for
// targets without the shared engine, called at the start of every input (only the first acts).
void QuietLog();

// Starts an input of a content target: makes the shared engine, parses the input as ParseInput
// does and resets the per-input budget of template copies. False when it is not JSON (nothing
// to do).
bool BeginInput(const std::uint8_t* data, std::size_t size, engine::Json& document);
// Tears down every object left in the world, whatever scene it went to, so no input
// sees the objects of the one before.
void ClearWorld();

}  // namespace fuzzsupport

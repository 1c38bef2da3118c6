/*
 * Plays a tiny scene made of three objects to show components, hooks and routines at work,
 * printing a line for each event. Walker moves the bear and fires onArrived once;
 * Narrator::BearArrived, bound to that hook, switches the bird on, and the routine Tell, which has
 * been waiting for the bird, finishes the story and destroys the narrator's object. RunDemo wires
 * these together before it runs any frame.
 */
#include "Demo.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/events/EventHook.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace brambleton {
namespace {

// Prefixes the text with the engine's frame number and game time in fixed widths, so lines align:
// frame 60 at one second prints as "[frame   60  t= 1.00s]".
void Say(const std::string& text) {
    std::printf("[frame %4lld  t=%5.2fs] %s\n", static_cast<long long>(engine::Time::FrameCount()),
                static_cast<double>(engine::Time::GameTime()), text.c_str());
}

// Walks toward a point and tells whoever listens when it arrives.
class Walker : public engine::Component {
public:
    engine::Vector3 target = engine::Vector3(3, 0, 0);
    // Units per second. From x = 0 the default target is 3 units away, so the walk takes about 2
    // s, or 120 frames of 0.025 units at 60 frames per second.
    float speed = 1.5f;
    engine::EventHook<> onArrived;

    void Start() override { Say(Name() + " sets off toward the pond"); }
    void Update() override {
        engine::Transform& t = GetTransform();
        t.SetPosition(engine::Vector3::MoveTowards(t.Position(), target, speed * engine::Time::DeltaTime()));
        // The limit is on the squared distance, so 1e-6 means within 0.001 units. Update keeps
        // running after the arrival, and arrived_ keeps the hook from firing again in later
        // frames.
        if (!arrived_ && (t.Position() - target).SqrMagnitude() < 1e-6f) {
            arrived_ = true;
            Say(Name() + " arrives at the pond");
            onArrived.Invoke();
        }
    }

private:
    bool arrived_ = false;
};

// Tells a short story with routine waits.
class Narrator : public engine::Component {
public:
    engine::Ref<engine::SceneObject> bird;

    void Awake() override { Say("The narrator clears its throat"); }
    void Start() override { StartRoutine(Tell()); }
    void OnDestroy() override { Say("The narrator bows and leaves"); }

    void BearArrived() {
        Say("Narrator: \"The bear has reached the pond!\"");
        // An empty reference is skipped, but then Tell never gets past its wait for the bird.
        if (bird) bird->SetActive(true);
    }

private:
    engine::Routine Tell() {
        Say("Narrator: \"Once upon a time, a bear went for a walk.\"");
        co_await engine::Seconds(1.0);
        Say("Narrator: \"It was a sunny morning.\"");
        // Tests the bird's state, not the moment of arrival, so a bear that arrives during the
        // first second is not missed. With the default walk the wait ends at about 2 s and the
        // story at about 2.5 s, so a shorter --seconds cuts the ending off.
        co_await engine::Until([this] { return bird && bird->ActiveSelf(); });
        Say("Narrator: \"A red bird came to say hello.\"");
        co_await engine::Seconds(0.5);
        Say("Narrator: \"And that is the end.\"");
        // Ends the narrator itself, so this stays the routine's last step. The hook bound to
        // BearArrived has fired by then, since nothing else here switches the bird on.
        engine::Destroy(&GetSceneObject());
    }
};

class Bird : public engine::Component {
public:
    void OnEnable() override { Say("The red bird flies in"); }
};

}  // namespace

int RunDemo(double seconds) {
    engine::Engine engine;
    engine::SceneObject& bear = engine::SceneObject::Create("Bear");
    auto& walker = bear.AddComponent<Walker>();

    engine::SceneObject& birdObject = engine::SceneObject::Create("Red bird");
    // Done before Bird is added, so the component joins an inactive object and its "flies in" line
    // is left for BearArrived to bring about.
    birdObject.SetActive(false);
    birdObject.AddComponent<Bird>();

    engine::SceneObject& narratorObject = engine::SceneObject::Create("Narrator");
    auto& narrator = narratorObject.AddComponent<Narrator>();
    narrator.bird = &birdObject;
    walker.onArrived.AddListener(engine::Bind(&narrator, &Narrator::BearArrived));

    Say("The scene is ready; running for " + std::to_string(seconds) + " s at 60 frames per second");
    engine.RunSeconds(seconds);
    Say("Done: " + std::to_string(engine.GetWorld().Objects().size()) + " objects remain");
    return 0;
}

void AddDemoCommand(CLI::App& app) {
    // Shared with the callback, which reads the parsed value after this function has returned.
    auto seconds = std::make_shared<double>(4.0);
    CLI::App* demo = app.add_subcommand("demo", "Run a small scene built in code and print what happens");
    demo->add_option("--seconds", *seconds, "How long to run, in seconds")->check(CLI::Range(0.0, 3600.0));
    demo->callback([seconds] {
        const int code = RunDemo(*seconds);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton

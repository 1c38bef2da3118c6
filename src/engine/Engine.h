#pragma once
// The engine: owns the world (scenes, objects), the routine scheduler and the
// subsystem modules, and runs one frame per Step, always in this order:
//
//   1. Time: real delta as given; game delta = real delta x time scale; frame + 1.
//   2. Input: modules turn the backend's events into the input state.
//   3. Scene loads that completed: objects are created (Awake, OnEnable), then the
//      scene-loaded notification.
//   4. Start of every enabled component that has not started yet.
//   5. Fixed-step physics (50 Hz accumulator of game time).
//   6. Update of enabled components on active objects, in creation order.
//   7. Routines due (next frame, seconds, real seconds, conditions, asynchronous
//      operations); then delayed named calls that are due.
//   8. Animation.
//   9. LateUpdate.
//  10. Rendering: modules notify cameras and draw.
//  11. Routines waiting for the end of the frame.
//  12. Destroyed objects are torn down (OnDisable, OnDestroy) and freed; then
//      modules finish the frame (stored settings are written here).

#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/World.h"
#include "engine/routines/RoutineScheduler.h"

namespace engine {

enum class FramePhase {
    Idle,
    Time,
    Input,
    SceneLoads,
    Start,
    Physics,
    Update,
    Routines,
    Animation,
    LateUpdate,
    Render,
    EndOfFrame,
    Teardown,
};

// A subsystem that takes part in the frame. Override the steps it needs.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void OnInput() {}
    virtual void OnSceneLoads() {}
    virtual void OnFixedStep(float /*fixedDelta*/) {}
    virtual void OnAnimation() {}
    virtual void OnRender() {}
    // After destroyed objects are freed, last thing in the frame.
    virtual void OnFrameEnd() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
};

class Engine {
public:
    // Makes this the running engine; time starts at zero. Only one engine runs at a time.
    Engine();
    // Tears every object down (OnDisable, OnDestroy), then the modules, newest first, then the world.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; it must exist.
    static Engine& Current();
    static bool HasCurrent();

    // Runs one frame with the given real delta, in seconds.
    void Step(double realDelta);
    // Runs `frames` frames of `delta` seconds each.
    void RunFrames(int frames, double delta = 1.0 / 60.0);
    // Runs frames of `delta` until `seconds` of real time have passed.
    void RunSeconds(double seconds, double delta = 1.0 / 60.0);
    // The step the frame is in (Idle between frames).
    FramePhase Phase() const { return phase_; }

    // Pauses or resumes the application; components and modules are told.
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }

    World& GetWorld() { return *world_; }
    RoutineScheduler& Routines() { return *routines_; }

    // Adds a module; it takes part in frames from now on, in the order added.
    template <class M, class... A>
    M& AddModule(A&&... args) {
        static_assert(std::is_base_of_v<EngineModule, M>);
        auto module = std::make_unique<M>(std::forward<A>(args)...);
        M& ref = *module;
        modules_.push_back(std::move(module));
        return ref;
    }
    // The first module of type M; null when none was added.
    template <class M>
    M* GetModule() const {
        for (const auto& m : modules_) {
            if (auto* typed = dynamic_cast<M*>(m.get())) return typed;
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<World> world_;
    double fixedAccumulator_ = 0;
    FramePhase phase_ = FramePhase::Idle;
    bool paused_ = false;
};

}  // namespace engine

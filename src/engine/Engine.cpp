/*
 * Keeps the one running engine and drives its frame. Step moves phase_ through a fixed order,
 * calling the modules, the world and the routine scheduler in turn, and RunFrames and RunSeconds
 * only repeat it. The constructor registers the engine in g_currentEngine, which Current hands out
 * until the destructor has finished, so teardown code can still reach it. A second live engine, or
 * Current without one, aborts the program.
 */
#include "engine/Engine.h"

#include <cstdio>
#include <cstdlib>

#include "engine/time/Time.h"

namespace engine {
namespace {

Engine* g_currentEngine = nullptr;

// At most this many fixed steps per frame, so one long frame cannot snowball.
constexpr int kMaxFixedStepsPerFrame = 8;

}  // namespace

Engine::Engine() {
    if (g_currentEngine != nullptr) {
        std::fprintf(stderr, "engine: a second engine was made while one runs; destroy the first one first\n");
        std::abort();
    }
    g_currentEngine = this;
    Time::Reset();
    routines_ = std::make_unique<RoutineScheduler>();
    world_ = std::make_unique<World>();
}

// Objects go first, while routines and modules still exist for their OnDestroy to use. The
// scheduler is freed after the world for the same reason.
Engine::~Engine() {
    phase_ = FramePhase::Teardown;
    world_->DestroyAll();
    routines_->StopAll();
    // Modules go while the (now empty) world still exists, so they may still reach it.
    while (!modules_.empty()) modules_.pop_back();
    world_.reset();
    routines_.reset();
    g_currentEngine = nullptr;
}

Engine& Engine::Current() {
    if (g_currentEngine == nullptr) {
        std::fprintf(stderr, "engine: no engine is running; make an engine::Engine first\n");
        std::abort();
    }
    return *g_currentEngine;
}

bool Engine::HasCurrent() { return g_currentEngine != nullptr; }

void Engine::Step(double realDelta) {
    phase_ = FramePhase::Time;
    Time::BeginFrame(realDelta);
    routines_->BeginFrame();

    phase_ = FramePhase::Input;
    for (const auto& m : modules_) m->OnInput();

    phase_ = FramePhase::SceneLoads;
    for (const auto& m : modules_) m->OnSceneLoads();

    phase_ = FramePhase::Start;
    world_->RunStarts();

    phase_ = FramePhase::Physics;
    const double fixed = Time::FixedDeltaTime();
    fixedAccumulator_ += Time::DeltaTime();
    int steps = 0;
    // The 1e-9 lets a step run when rounding leaves the accumulator a hair short of it.
    while (fixedAccumulator_ + 1e-9 >= fixed && steps < kMaxFixedStepsPerFrame) {
        for (const auto& m : modules_) m->OnFixedStep(static_cast<float>(fixed));
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    // Reaching the cap drops the backlog: with 0.02 s steps, 0.5 s of game time owes 25, runs 8
    // and forgets the other 0.34 s.
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;

    phase_ = FramePhase::Update;
    world_->RunUpdates();

    phase_ = FramePhase::Routines;
    routines_->ResumeDue();

    phase_ = FramePhase::Animation;
    for (const auto& m : modules_) m->OnAnimation();

    phase_ = FramePhase::LateUpdate;
    world_->RunLateUpdates();

    phase_ = FramePhase::Render;
    for (const auto& m : modules_) m->OnRender();

    phase_ = FramePhase::EndOfFrame;
    routines_->ResumeEndOfFrame();

    phase_ = FramePhase::Teardown;
    world_->FlushDestroyed();
    for (const auto& m : modules_) m->OnFrameEnd();

    phase_ = FramePhase::Idle;
}

void Engine::RunFrames(int frames, double delta) {
    for (int i = 0; i < frames; ++i) Step(delta);
}

void Engine::RunSeconds(double seconds, double delta) {
    // The margin keeps rounding from adding a frame: one second at 1/60 takes 60 steps, not 61.
    const double end = Time::RealTimeExact() + seconds - 1e-9;
    while (Time::RealTimeExact() < end) Step(delta);
}

void Engine::SetPaused(bool paused) {
    if (paused_ == paused) return;
    // Set before anyone is told, so handlers that ask IsPaused see the new state.
    paused_ = paused;
    world_->DeliverPause(paused);
    for (const auto& m : modules_) m->OnApplicationPause(paused);
}

}  // namespace engine

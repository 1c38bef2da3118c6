// Costs of the physics queries and steps. The target: one ray cast among 1,000 colliders
// under 2 µs. The scene is a 40 m cube of boxes, spheres and capsules of about 1 m, turned
// and scaled at random, on several layers; rays start anywhere around it and point anywhere.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

constexpr float kSpan = 40.0f;

float Uniform(std::mt19937& rng, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
}

Vector3 RandomDirection(std::mt19937& rng) {
    for (;;) {
        const Vector3 v(Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, -1, 1));
        if (v.SqrMagnitude() > 0.01f && v.SqrMagnitude() <= 1) return v.Normalized();
    }
}

void FillScene(int count, std::mt19937& rng) {
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& object = engine::SceneObject::Create("Collider");
        engine::Transform& t = object.GetTransform();
        t.SetPosition(Vector3(Uniform(rng, 0, kSpan), Uniform(rng, 0, kSpan), Uniform(rng, 0, kSpan)));
        t.SetRotation(Quaternion::Euler(Uniform(rng, 0, 360), Uniform(rng, 0, 360), Uniform(rng, 0, 360)));
        t.SetLocalScale(
            Vector3(Uniform(rng, 0.5f, 1.5f), Uniform(rng, 0.5f, 1.5f), Uniform(rng, 0.5f, 1.5f)));
        object.SetLayer(i % 4);
        switch (i % 3) {
            case 0:
                object.AddComponent<engine::BoxCollider>();
                break;
            case 1:
                object.AddComponent<engine::SphereCollider>();
                break;
            default:
                object.AddComponent<engine::CapsuleCollider>();
                break;
        }
    }
}

struct Ray {
    Vector3 origin;
    Vector3 direction;
};

std::vector<Ray> MakeRays(std::mt19937& rng, int count) {
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i) {
        const Vector3 origin(Uniform(rng, -5, kSpan + 5), Uniform(rng, -5, kSpan + 5),
                             Uniform(rng, -5, kSpan + 5));
        rays.push_back(Ray{origin, RandomDirection(rng)});
    }
    return rays;
}

// One ray cast among `range(0)` static colliders, 100 m long, all layers, triggers counted.
void BM_Raycast(benchmark::State& state) {
    engine::Engine engine;
    engine.AddModule<engine::Physics>();
    std::mt19937 rng(7);
    FillScene(static_cast<int>(state.range(0)), rng);
    const std::vector<Ray> rays = MakeRays(rng, 4096);
    engine.RunFrames(2);
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i++ & 4095];
        const auto hit = engine::Physics::Raycast(ray.origin, ray.direction, 100.0f);
        hits += hit.has_value() ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Raycast)->Arg(1000)->Arg(100)->Unit(benchmark::kNanosecond);

// The gaze pointer's case: a 10 m ray from inside the scene that only one layer stops.
void BM_RaycastGazeLayer(benchmark::State& state) {
    engine::Engine engine;
    engine.AddModule<engine::Physics>();
    std::mt19937 rng(11);
    FillScene(1000, rng);
    std::vector<Ray> rays = MakeRays(rng, 4096);
    engine.RunFrames(2);
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i++ & 4095];
        benchmark::DoNotOptimize(
            engine::Physics::Raycast(ray.origin, ray.direction, 10.0f, engine::LayerMask::Of(2)));
    }
}
BENCHMARK(BM_RaycastGazeLayer)->Unit(benchmark::kNanosecond);

// The first ray cast of a frame brings the world up to date with the transforms: 1,000 colliders
// compared against their last poses, none moved.
void BM_RaycastFirstInFrame(benchmark::State& state) {
    engine::Engine engine;
    engine.AddModule<engine::Physics>();
    std::mt19937 rng(13);
    FillScene(1000, rng);
    const std::vector<Ray> rays = MakeRays(rng, 4096);
    engine.RunFrames(2);
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.Step(1.0 / 60.0);
        state.ResumeTiming();
        const Ray& ray = rays[i++ & 4095];
        benchmark::DoNotOptimize(engine::Physics::Raycast(ray.origin, ray.direction, 100.0f));
    }
}
BENCHMARK(BM_RaycastFirstInFrame)->Unit(benchmark::kMicrosecond);

// One fixed step with 1,000 static colliders and `range(0)` bodies falling onto a floor.
void BM_PhysicsStep(benchmark::State& state) {
    engine::Engine engine;
    auto& physics = engine.AddModule<engine::Physics>();
    std::mt19937 rng(17);
    FillScene(1000, rng);
    engine::SceneObject& floor = engine::SceneObject::Create("Floor");
    floor.GetTransform().SetPosition(Vector3(20, -1, 20));
    floor.AddComponent<engine::BoxCollider>().size = Vector3(60, 1, 60);
    for (int b = 0; b < state.range(0); ++b) {
        engine::SceneObject& ball = engine::SceneObject::Create("Ball");
        ball.GetTransform().SetPosition(Vector3(Uniform(rng, 0, kSpan), kSpan + 2, Uniform(rng, 0, kSpan)));
        ball.AddComponent<engine::SphereCollider>();
        ball.AddComponent<engine::Rigidbody>();
    }
    for (auto _ : state)
        physics.OnFixedStep(1.0f / 50.0f);
}
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// The 2D point test among 1,000 boxes and circles in a 40 m square.
void BM_OverlapPoint2D(benchmark::State& state) {
    engine::Engine engine;
    engine.AddModule<engine::Physics2D>();
    std::mt19937 rng(19);
    for (int n = 0; n < 1000; ++n) {
        engine::SceneObject& object = engine::SceneObject::Create("Collider2D");
        object.GetTransform().SetPosition(Vector3(Uniform(rng, 0, kSpan), Uniform(rng, 0, kSpan), 0));
        if (n % 2 == 0) {
            object.AddComponent<engine::BoxCollider2D>();
        } else {
            object.AddComponent<engine::CircleCollider2D>();
        }
    }
    std::vector<Vector2> points;
    for (int n = 0; n < 4096; ++n)
        points.emplace_back(Uniform(rng, 0, kSpan), Uniform(rng, 0, kSpan));
    engine.RunFrames(2);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::Physics2D::OverlapPoint(points[i++ & 4095]));
}
BENCHMARK(BM_OverlapPoint2D)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

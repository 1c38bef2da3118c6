#pragma once
// The render step (frame step 10). For each enabled camera, by depth and then creation order:
// raise Camera::beforeRender, cull the enabled renderers against the camera's culling matrix
// and layers, raise Camera::afterRender. Headless runs draw nothing; everything a drawing
// backend needs (cameras, matrices, visible renderers, materials) is in place at that point.

#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderContext.h"

namespace engine {

class Camera;

class RenderModule final : public EngineModule {
public:
    // Drops what is still subscribed to the camera notifications: the objects that subscribed
    // are gone, and lambdas must not outlive the engine they were made for.
    ~RenderModule() override;

    void OnRender() override;

    // Cameras processed in the last render step, in the order they rendered.
    const std::vector<Ref<Camera>>& LastCameras() const { return lastCameras_; }
    // Cameras processed since the module was added.
    std::int64_t CamerasRendered() const { return camerasRendered_; }

private:
    std::vector<Ref<Camera>> lastCameras_;
    std::vector<Camera*> order_;
    RenderContext context_;
    std::int64_t camerasRendered_ = 0;
};

}  // namespace engine

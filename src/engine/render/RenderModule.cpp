/*
 * Runs the per-frame camera pass: sorts the active cameras by depth, clears the visibility flags,
 * then culls the renderers for one camera at a time between its two notifications. One context
 * object is reused for all cameras, so the visible list a handler sees lasts only until the next
 * camera. Cameras are held as Refs across handlers, because a handler may disable or destroy them.
 */
#include "engine/render/RenderModule.h"

#include <algorithm>

#include "engine/backends/headless/HeadlessModules.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"

namespace engine {

RenderModule::~RenderModule() {
    Camera::beforeRender.Clear();
    Camera::afterRender.Clear();
}

void RenderModule::OnRender() {
    order_.clear();
    for (const Ref<Camera>& ref : Camera::AllEnabled()) {
        Camera* camera = ref.Get();
        if (camera != nullptr && camera->IsActiveAndEnabled()) order_.push_back(camera);
    }
    // A stable insertion sort: a scene has a handful of cameras, and std::stable_sort takes a
    // temporary buffer from the heap on every call, which a steady frame must not.
    for (std::size_t i = 1; i < order_.size(); ++i) {
        Camera* camera = order_[i];
        std::size_t j = i;
        // The strict less-than keeps cameras of equal depth in their incoming order: depths 1, 0,
        // 0 become 0, 0, 1 with the two zeros unswapped.
        for (; j > 0 && camera->Depth() < order_[j - 1]->Depth(); --j)
            order_[j] = order_[j - 1];
        order_[j] = camera;
    }
    lastCameras_.assign(order_.begin(), order_.end());
    // A renderer is visible when at least one camera saw it, so the flags are cleared once here
    // and not per camera.
    for (const Ref<Renderer>& ref : Renderer::AllEnabled()) {
        if (Renderer* renderer = ref.Get()) renderer->isVisible_ = false;
    }

    context_.frame = Time::FrameCount();
    context_.cameraCount = static_cast<int>(order_.size());
    context_.screenWidth = Device::ScreenWidth();
    context_.screenHeight = Device::ScreenHeight();
    for (std::size_t i = 0; i < lastCameras_.size(); ++i) {
        const Ref<Camera> ref = lastCameras_[i];
        Camera* camera = ref.Get();
        if (camera == nullptr || !camera->IsActiveAndEnabled()) continue;  // an earlier handler turned it off
        context_.cameraIndex = static_cast<int>(i);
        context_.visibleRenderers.clear();
        Camera::beforeRender(context_, *camera);
        camera = ref.Get();  // the handlers may have destroyed it
        if (camera == nullptr || !camera->IsActiveAndEnabled()) continue;
        const LayerMask mask = camera->CullingMask();
        const Matrix4x4 culling = camera->CullingMatrix();  // nothing below moves the camera
        for (const Ref<Renderer>& rendererRef : Renderer::AllEnabled()) {
            Renderer* renderer = rendererRef.Get();
            if (renderer == nullptr || !renderer->IsActiveAndEnabled()) continue;
            if (!mask.Contains(renderer->GetSceneObject().Layer())) continue;
            if (!Camera::InsideCullingVolume(culling, renderer->WorldBounds())) continue;
            renderer->isVisible_ = true;
            context_.visibleRenderers.push_back(renderer);
        }
        camera->lastRenderedFrame_ = context_.frame;
        ++camerasRendered_;
        Camera::afterRender(context_, *camera);
    }
    // These raw pointers must not outlast the step, as a renderer may be destroyed before the next
    // one.
    context_.visibleRenderers.clear();
}

namespace {

// Exists for its initialiser, which registers the render module during static initialisation; the
// module itself is added only when the callback runs.
const bool kInstalled = [] {
    HeadlessModules::Register(60, "render", [](Engine& engine, const HeadlessSetup&, std::string&) {
        engine.AddModule<RenderModule>();
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace engine

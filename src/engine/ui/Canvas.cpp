/*
 * Works out the scale, size and placement of canvases and passes the layout down to their
 * children. UpdateLayout does the main work: it places the rect of a root canvas to suit its
 * render mode, then applies the result to the child rects. Some setters run it at once, others
 * only send the layout notification. A nested canvas climbs its parents, and the topmost enabled
 * canvas decides the render mode and the event camera.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EnabledComponents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Looks at the component's own enabled flag only; whether the object is active is left to the
// caller, as in Of.
Canvas* EnabledCanvasOn(const SceneObject& object) {
    for (const auto& component : object.Components()) {
        auto* c = ComponentAs<Canvas>(component.get());
        if (c != nullptr && c->Enabled()) return c;
    }
    return nullptr;
}

}  // namespace

void Canvas::SetRenderMode(RenderMode mode) {
    renderMode_ = mode;
    UpdateLayout();
}

RenderMode Canvas::EffectiveRenderMode() const {
    return RootCanvas()->renderMode_;
}

void Canvas::SetWorldCamera(Camera* camera) {
    worldCamera_ = camera;
    NotifyLayoutChanged();
}

void Canvas::SetPlaneDistance(float distance) {
    planeDistance_ = distance;
    NotifyLayoutChanged();
}

void Canvas::SetScaleFactor(float factor) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(factor > 0) || !std::isfinite(factor)) {
        Log::Warning("A canvas scale factor must be above 0; it stays " + std::to_string(scaleFactor_), this);
        return;
    }
    scaleFactor_ = factor;
    UpdateLayout();
}

float Canvas::ScaleFactor() const {
    // A reference height takes precedence over the stored factor: 1080 px of screen over a
    // reference of 540 gives 2. With a reference of 0, or no pixels to measure, the stored factor
    // applies.
    if (referenceHeight_ > 0 && std::isfinite(referenceHeight_)) {
        float pixels = static_cast<float>(Device::ScreenHeight());
        const Camera* camera = worldCamera_.Get();
        // A canvas shown by a camera is measured by the part of the screen that camera draws to.
        if (renderMode_ == RenderMode::ScreenSpaceCamera && camera != nullptr) pixels = camera->PixelRect().Size().y;
        if (pixels > 0) return pixels / referenceHeight_;
    }
    return scaleFactor_;
}

void Canvas::SetReferenceHeight(float height) {
    // Zero is allowed and switches back to the stored scale factor.
    if (!(height >= 0) || !std::isfinite(height)) {
        Log::Warning("A canvas reference height must be 0 or more; it stays " + std::to_string(referenceHeight_), this);
        return;
    }
    referenceHeight_ = height;
    UpdateLayout();
}

void Canvas::SetSortingOrder(int order) {
    sortingOrder_ = order;
    NotifyLayoutChanged();
}

bool Canvas::IsRootCanvas() const {
    for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        if (EnabledCanvasOn(t->GetSceneObject()) != nullptr) return false;
    }
    return true;
}

Canvas* Canvas::RootCanvas() const {
    const Canvas* root = this;
    for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        // Overwritten at each enabled canvas on the way up, so the topmost one wins; with none
        // above, the canvas is its own root.
        if (Canvas* c = EnabledCanvasOn(t->GetSceneObject())) root = c;
    }
    return const_cast<Canvas*>(root);
}

Camera* Canvas::EventCamera() const {
    const Canvas* root = RootCanvas();
    switch (root->renderMode_) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root->worldCamera_.Get();
        case RenderMode::WorldSpace: {
            Camera* camera = root->worldCamera_.Get();
            // Only a world-space canvas falls back to the main camera. A camera canvas without a
            // camera gives null, just as an overlay does.
            return camera != nullptr ? camera : Camera::Main();
        }
    }
    return nullptr;
}

bool Canvas::DrivesRect() const {
    // World-space and nested canvases keep the placement they were given.
    return renderMode_ != RenderMode::WorldSpace && IsRootCanvas();
}

Vector2 Canvas::RootSize() const {
    Vector2 pixels(static_cast<float>(Device::ScreenWidth()), static_cast<float>(Device::ScreenHeight()));
    const Camera* camera = worldCamera_.Get();
    if (renderMode_ == RenderMode::ScreenSpaceCamera && camera != nullptr)
        pixels = camera->PixelRect().Size();
    const float scale = ScaleFactor();
    // Converts pixels to canvas units: 1920 x 1080 px at a scale of 2 is 960 x 540. The guard
    // avoids a division by zero.
    return pixels / (scale > 0 ? scale : 1.0f);
}

void Canvas::UpdateLayout() {
    NotifyLayoutChanged();
    RectTransform* rect = GetSceneObject().GetComponent<RectTransform>();
    if (DrivesRect() && rect != nullptr) {
        Transform& t = GetTransform();
        const Vector2 size = RootSize();
        const Vector2 pivot = rect->Pivot();
        // Also null for a camera canvas that has no camera, which is then laid out like an
        // overlay.
        const Camera* camera = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_.Get() : nullptr;
        if (camera == nullptr) {
            const float factor = ScaleFactor();
            const Vector2 screen = size * factor;
            // One world unit is one pixel here, and the position is that of the pivot: a pivot of
            // (0.5, 0.5) on 1920 x 1080 lands at (960, 540).
            t.SetPosition(Vector3(pivot.x * screen.x, pivot.y * screen.y, 0));
            t.SetRotation(Quaternion::Identity);
            t.SetLocalScale(Vector3(factor, factor, factor));
        } else {
            const Transform& view = camera->GetTransform();
            // The height the camera sees at the plane distance. A 60 degree field of view at
            // distance 10 gives 2 * 10 * tan(30°), about 11.55; over a canvas 1080 units high that
            // is a scale of about 0.0107.
            const float worldHeight =
                camera->Orthographic()
                    ? 2.0f * camera->OrthographicSize()
                    : 2.0f * planeDistance_ * std::tan(camera->FieldOfView() * kDeg2Rad * 0.5f);
            const float scale = size.y > 0 ? worldHeight / size.y : 1.0f;
            // The way from the pivot to the middle of the rect. Subtracting it below puts the
            // middle, not the pivot, on the camera's axis; for a central pivot it is zero.
            const Vector2 centreOffset((0.5f - pivot.x) * size.x * scale, (0.5f - pivot.y) * size.y * scale);
            t.SetRotation(view.Rotation());
            t.SetLocalScale(Vector3(scale, scale, scale));
            t.SetPosition(view.Position() + view.Forward() * planeDistance_ -
                          view.Rotation() * Vector3(centreOffset.x, centreOffset.y, 0));
        }
    }
    // Runs for canvases that do not drive their own rect as well, since their children still need
    // laying out.
    if (rect != nullptr) {
        const Rect own = rect->GetRect();
        for (Transform* child : GetTransform().Children()) {
            if (RectTransform* r = child->GetSceneObject().GetComponent<RectTransform>()) r->ApplyTree(own);
        }
    }
}

Canvas* Canvas::Of(const SceneObject& object) {
    for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
        // An inactive object is passed over but the climb goes on, so a canvas further up can
        // still be found.
        if (!t->GetSceneObject().ActiveInHierarchy()) continue;
        if (Canvas* c = EnabledCanvasOn(t->GetSceneObject())) return c;
    }
    return nullptr;
}

const std::vector<Ref<Canvas>>& Canvas::AllEnabled() { return EnabledComponents<Canvas>::All(); }

void Canvas::ForceUpdateCanvases() {
    NotifyLayoutChanged();
    for (const Ref<Canvas>& ref : AllEnabled()) {
        Canvas* canvas = ref.Get();
        // Only root canvases start a layout here, and a reference may have come back null.
        if (canvas != nullptr && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas())
            canvas->UpdateLayout();
    }
}

void Canvas::OnEnable() {
    EnabledComponents<Canvas>::Add(*this);
    UpdateLayout();
}

void Canvas::OnDisable() {
    EnabledComponents<Canvas>::Remove(*this);
    NotifyLayoutChanged();
}

REGISTER_ENUM(RenderMode, "RenderMode") {
    type.Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
}

REGISTER_COMPONENT(Canvas, "Canvas") {
    type.Doc("A canvas: the root of a UI tree and how it is shown.");
    // These bind to the members themselves, not to the setters, so a value set this way skips the
    // setters' checks; ScaleFactor and RootSize therefore test the values again.
    type.Field("renderMode", &Canvas::renderMode_)
        .Field("worldCamera", &Canvas::worldCamera_)
        .Field("planeDistance", &Canvas::planeDistance_)
        .Field("scaleFactor", &Canvas::scaleFactor_)
        .Field("referenceHeight", &Canvas::referenceHeight_)
        .Field("sortingOrder", &Canvas::sortingOrder_);
}

}  // namespace engine

/*
 * Turns a screen point into an ordered list of the canvas graphics under it. Raycast checks
 * whether the stored entries are still current and has Rebuild renew them through Collect, which
 * walks the subtree in draw order. Each entry has a screen box at the same index in boxes_ for
 * quick rejection, then an exact ray test in the graphic's own space. The built* members hold the
 * camera and screen state the list was made with, so PointerRay must run after the staleness
 * check.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EnabledComponents.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

bool RaycastResult::IsValid() const {
    return static_cast<bool>(module) && static_cast<bool>(gameObject);
}

void GraphicRaycaster::SetIgnoreReversedGraphics(bool ignore) {
    ignoreReversedGraphics_ = ignore;
    Canvas::NotifyLayoutChanged();
}

Canvas* GraphicRaycaster::GetCanvas() const {
    return Canvas::Of(GetSceneObject());
}

Camera* GraphicRaycaster::EventCamera() const {
    const Canvas* canvas = GetCanvas();
    return canvas != nullptr ? canvas->EventCamera() : nullptr;
}

const std::vector<Ref<GraphicRaycaster>>& GraphicRaycaster::AllEnabled() {
    return EnabledComponents<GraphicRaycaster>::All();
}

void GraphicRaycaster::OnEnable() {
    EnabledComponents<GraphicRaycaster>::Add(*this);
    // A negative frame also tells Rebuild to lay out the root canvas even when the screen size has
    // not changed.
    builtFrame_ = -1;
}

void GraphicRaycaster::OnDisable() {
    EnabledComponents<GraphicRaycaster>::Remove(*this);
    // The entries hold raw pointers to graphics and objects, so they are not kept while the
    // raycaster is off.
    entries_.clear();
    boxes_.clear();
    builtFrame_ = -1;
}

bool GraphicRaycaster::IsStale(const Camera* camera) const {
    // The camera pointer is compared first, so builtView_ is only ever checked against a matrix of
    // the camera it came from.
    if (builtFrame_ != Time::FrameCount() || builtVersion_ != Canvas::LayoutVersion() ||
        builtCamera_ != camera) {
        return true;
    }
    // Within a frame only the camera's placement is watched; its projection follows the screen,
    // which is read once per frame.
    return camera != nullptr && !(camera->WorldToCameraMatrix() == builtView_);
}

// Visits a node before its children and passes the world matrix, rectangle and blocking state
// down, so no node has to walk up to its ancestors. `depth` is shared by the whole walk and grows
// in draw order.
void GraphicRaycaster::Collect(SceneObject& node, const Matrix4x4& parentWorld, const Rect& parentRect,
                               bool blocksAbove, int& depth, bool isRoot) {
    if (!node.ActiveInHierarchy()) return;
    const Transform& t = node.GetTransform();
    // The root's matrix already includes everything above it; below that, each local placement is
    // multiplied onto the parent's matrix.
    const Matrix4x4 world =
        isRoot ? t.LocalToWorldMatrix()
               : parentWorld * Matrix4x4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    // Groups on one object combine; one that ignores its parents drops what came from above.
    bool ignoresAbove = false;
    bool own = true;
    const RectTransform* rect = nullptr;
    for (const auto& component : node.Components()) {
        Component* c = component.get();
        // The root is exempt, or the walk would stop at this raycaster itself. Entries are added
        // only in the second loop, so leaving here adds nothing for this node.
        if (!isRoot && ComponentAs<GraphicRaycaster>(c) != nullptr && c->IsActiveAndEnabled()) {
            return;  // that raycaster covers this subtree
        }
        if (const auto* group = ComponentAs<PanelGroup>(c); group != nullptr && group->Enabled()) {
            ignoresAbove = ignoresAbove || group->IgnoreParentGroups();
            own = own && group->BlocksRaycasts();
        }
        if (rect == nullptr) rect = ComponentAs<RectTransform>(c);
    }
    // Example: under a group that lets hits through, blocksAbove is false; a group here that
    // ignores its parents and blocks gives (true || false) && true, so hits count again.
    const bool blocks = (ignoresAbove || blocksAbove) && own;
    const Rect ownRect = rect == nullptr ? Rect() : isRoot ? rect->GetRect() : rect->RectIn(parentRect);
    const bool invertible = std::abs(world.Determinant()) >= 1e-20f;  // scaled to nothing: cannot be hit
    for (const auto& component : node.Components()) {
        auto* graphic = ComponentAs<Graphic>(component.get());
        if (graphic == nullptr || !graphic->IsActiveAndEnabled()) continue;
        // Counted before the target test, so graphics that take no hits still use up a number and
        // depth stays the place in draw order.
        const int order = depth++;
        if (!graphic->RaycastTarget() || !blocks || rect == nullptr || !invertible) continue;
        Entry entry{
            graphic, &node, world.Inverse(), ownRect, world.MultiplyVector(Vector3::Forward).Normalized(),
            order};
        // Starts inside out, so the first corner sets all four sides.
        Box box{kInfinity, kInfinity, -kInfinity, -kInfinity};
        const Rect& r = entry.rect;
        const Vector3 local[4] = {{r.XMin(), r.YMin(), 0},
                                  {r.XMin(), r.YMax(), 0},
                                  {r.XMax(), r.YMax(), 0},
                                  {r.XMax(), r.YMin(), 0}};
        bool bounded = true;
        for (const Vector3& corner : local) {
            const Vector3 w = world.MultiplyPoint3x4(corner);
            // Without a camera, world x and y are used as screen pixels, and the z of 1 passes the
            // in-front test below.
            Vector3 s(w.x, w.y, 1);
            if (builtCamera_ != nullptr)
                s = Camera::WorldToScreenPoint(w, builtView_, builtProjection_, builtPixels_);
            bounded = bounded && s.z > 0;
            box.minX = std::min(box.minX, s.x);
            box.minY = std::min(box.minY, s.y);
            box.maxX = std::max(box.maxX, s.x);
            box.maxY = std::max(box.maxY, s.y);
        }
        // A corner behind the camera projects to a point that does not bound the shape, so the box
        // is opened fully and the ray test decides.
        if (!bounded) box = Box{-kInfinity, -kInfinity, kInfinity, kInfinity};
        // Both lists grow together; Raycast pairs them by index.
        entries_.push_back(entry);
        boxes_.push_back(box);
    }
    for (Transform* child : t.Children())
        Collect(child->GetSceneObject(), world, ownRect, blocks, depth, false);
}

void GraphicRaycaster::Rebuild(const Camera* camera) {
    entries_.clear();
    boxes_.clear();
    const int screenWidth = Device::ScreenWidth();
    const int screenHeight = Device::ScreenHeight();
    // Layout has to be brought up to date before Collect reads the rectangles.
    if (builtFrame_ < 0 || screenWidth != builtScreenWidth_ || screenHeight != builtScreenHeight_) {
        // A new screen size moves everything anchored to it.
        if (Canvas* canvas = GetCanvas()) canvas->RootCanvas()->UpdateLayout();
    }
    builtScreenWidth_ = screenWidth;
    builtScreenHeight_ = screenHeight;
    // The camera state is stored before the walk because Collect projects corners with it.
    builtCamera_ = camera;
    if (camera != nullptr) {
        builtView_ = camera->WorldToCameraMatrix();
        builtProjection_ = camera->ProjectionMatrix();
        builtInverseProjection_ = builtProjection_.Inverse();
        builtCameraToWorld_ = builtView_.Inverse();
        builtPixels_ = camera->PixelRect();
    }
    int depth = 0;
    // Groups on the raycaster's own object are counted by the walk; start from those above it.
    const Transform* parent = GetTransform().Parent();
    const bool above = parent == nullptr || PanelGroup::EffectiveBlocksRaycasts(parent->GetSceneObject());
    Collect(GetSceneObject(), Matrix4x4::Identity, Rect(), above, depth, true);
    builtFrame_ = Time::FrameCount();
    // Read last, so a version change caused by the layout update above does not make the new list
    // stale at once.
    builtVersion_ = Canvas::LayoutVersion();
}

// Undoes the projection with the stored inverses, from the near plane (z -1) to the far plane (z
// 1). In an 800 by 600 view at the origin, the point (600, 150) is (0.75, 0.25) in the view and
// (0.5, -0.5) in the -1 to 1 range.
Ray GraphicRaycaster::PointerRay(Vector2 screenPoint) const {
    if (builtCamera_ == nullptr) return RectTransformUtility::ScreenPointToRay(nullptr, screenPoint);
    const Vector2 viewport((screenPoint.x - builtPixels_.x) / builtPixels_.width,
                           (screenPoint.y - builtPixels_.y) / builtPixels_.height);
    const Vector2 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1);
    const Vector3 nearPoint = builtInverseProjection_.MultiplyPoint(Vector3(ndc.x, ndc.y, -1));
    const Vector3 farPoint = builtInverseProjection_.MultiplyPoint(Vector3(ndc.x, ndc.y, 1));
    const Vector3 origin = builtCameraToWorld_.MultiplyPoint3x4(nearPoint);
    return Ray(origin, builtCameraToWorld_.MultiplyPoint3x4(farPoint) - origin);
}

void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
    Raycast(data.position, results);
}

// Adds to `results` without clearing it, so several raycasters can fill one list. An inactive
// raycaster or one without a canvas adds nothing.
void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    if (!IsActiveAndEnabled()) return;
    const Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    const Canvas* root = canvas->RootCanvas();
    const Camera* camera = canvas->EventCamera();
    if (root->GetRenderMode() == RenderMode::WorldSpace && camera == nullptr)
        return;  // nothing to see it through
    if (IsStale(camera)) Rebuild(camera);
    // Has to follow the rebuild, which is where builtPixels_ is set.
    if (camera != nullptr && !builtPixels_.Contains(screenPoint)) return;

    const Ray ray = PointerRay(screenPoint);
    const Vector3 viewForward =
        camera != nullptr ? builtCameraToWorld_.MultiplyVector(Vector3::Forward) : Vector3::Forward;
    hits_.clear();
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Box& b = boxes_[i];
        if (screenPoint.x < b.minX || screenPoint.x > b.maxX || screenPoint.y < b.minY ||
            screenPoint.y > b.maxY)
            continue;
        const Entry& e = entries_[i];
        // In local space the rectangle lies in the plane z = 0, so the hit is where the ray's z
        // reaches zero: o.z = -10 and d.z = 2 give t = 5. The same t is used on the world ray
        // further down.
        const Vector3 o = e.worldToLocal.MultiplyPoint3x4(ray.origin);
        const Vector3 d = e.worldToLocal.MultiplyVector(ray.direction);
        // A ray parallel to the plane never meets it, and the division would blow up.
        if (std::abs(d.z) < 1e-12f) continue;
        const float t = -o.z / d.z;
        if (t < 0) continue;
        if (!e.rect.Contains(Vector2(o.x + d.x * t, o.y + d.y * t))) continue;
        // A graphic faces the viewer when its forward axis points the same way as the view;
        // edge-on, with a product of 0, counts as reversed.
        if (ignoreReversedGraphics_ && Vector3::Dot(viewForward, e.forward) <= 0) continue;
        // Points into entries_, which must not change until the results are written.
        hits_.push_back(Hit{&e, t});
    }
    // Every entry has its own depth, so there are no ties for the unstable sort to shuffle.
    std::sort(hits_.begin(), hits_.end(),
              [](const Hit& a, const Hit& b) { return a.entry->depth > b.entry->depth; });
    const bool overlay = camera == nullptr;
    for (const Hit& hit : hits_) {
        RaycastResult r;
        r.gameObject = hit.entry->object;
        r.module = this;
        r.graphic = hit.entry->graphic;
        // Overlay hits report distance 0, while worldPosition below still uses the real distance
        // along the ray.
        r.distance = overlay ? 0.0f : hit.distance;
        r.depth = hit.entry->depth;
        r.sortingOrder = root->SortingOrder();
        r.overlay = overlay;
        r.worldPosition = ray.GetPoint(hit.distance);
        r.worldNormal = -hit.entry->forward;
        r.screenPosition = screenPoint;
        // Counts on from what the list already holds: after three earlier results, the first hit
        // here gets index 3.
        r.index = static_cast<int>(results.size());
        results.push_back(r);
    }
}

// The reversed-graphics flag is the one reflected field; the lists and built* state are worked out
// again by Rebuild.
REGISTER_COMPONENT(GraphicRaycaster, "GraphicRaycaster") {
    type.Doc("Finds the graphics of a canvas under a screen point, front to back.");
    type.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics_);
}

}  // namespace engine

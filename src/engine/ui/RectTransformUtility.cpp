/*
 * Maps screen points onto UI rectangles by casting a ray and meeting it with the rectangle's
 * plane. The tests build on each other: the containment test uses the local point, which uses the
 * world point, which uses the ray. A null camera selects overlay handling, where screen and world
 * x, y are the same numbers.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Overlay rays start this far in front of the canvas plane.
constexpr float kOverlayRayStart = 10000.0f;

}  // namespace

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vector2 screenPoint) {
    if (camera != nullptr) return camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0));
    return Ray(Vector3(screenPoint.x, screenPoint.y, -kOverlayRayStart), Vector3::Forward);
}

// Leaves worldPoint untouched when it returns false.
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    const Transform& t = rect.GetTransform();
    const Vector3 normal = t.Rotation() * Vector3::Back;
    const float along = Vector3::Dot(ray.direction, normal);
    // A ray almost parallel to the plane would divide by nearly zero below.
    if (std::abs(along) < 1e-9f) return false;
    // Projects the way to the plane onto the normal. An overlay rectangle at z = 0 gives -10000 /
    // -1 = 10000, so the hit lands at z = 0. The normal's sign cancels out, so rectangles facing
    // away are hit as well.
    const float distance = Vector3::Dot(t.Position() - ray.origin, normal) / along;
    if (distance < 0) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    const Vector3 local = rect.GetTransform().InverseTransformPoint(world);
    localPoint = Vector2(local.x, local.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
    Vector2 local;
    // Both sides use the rectangle's own space with the pivot at the origin, so rotation and scale
    // are already accounted for.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) &&
           rect.GetRect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (camera == nullptr) return Vector2(worldPoint.x, worldPoint.y);
    const Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return Vector2(s.x, s.y);
}

}  // namespace engine

#pragma once
// Conversions between screen points and UI rectangles. `camera` is the camera the rectangle's
// canvas is seen through (Canvas::EventCamera()); null for overlay canvases, whose world x, y
// are screen pixels.

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Ray.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    // The ray a screen point casts: from the camera, or straight into an overlay canvas.
    static Ray ScreenPointToRay(const Camera* camera, Vector2 screenPoint);
    // Where the screen point's ray meets the rectangle's plane, in world space; false when the
    // ray runs along the plane or the plane lies behind it.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector3& worldPoint);
    // The same point in the rectangle's own space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
    // Whether the screen point falls inside the rectangle.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const Camera* camera);
    // The screen point of a world point (x, y of the world point itself without a camera).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

}  // namespace engine

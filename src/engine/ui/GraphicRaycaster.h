#pragma once
// Finds the graphics of a canvas under a screen point, front to back. It sits on a canvas's
// object (or below a canvas) and covers the graphics in its object's subtree, except those
// below another GraphicRaycaster.
//
// A graphic is hit when it is enabled on an active object, is a raycast target, every panel
// group above it blocks raycasts, its rectangle contains the point where the pointer's ray meets
// its plane, and (with ignoreReversedGraphics) it faces the viewer. Front to back means later in
// draw order first: children after their parent, later siblings after earlier ones, so a
// button's label comes before the button.
//
// The raycaster keeps the canvas's graphics with their world placement between hit tests, and
// rebuilds that list when a frame begins, when a UI component changes something hit tests
// depend on, or when the event camera moves. Objects moved through their Transform within the
// same frame are seen after Canvas::ForceUpdateCanvases(); the screen size and the camera's
// projection are read once per frame.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Ray.h"
#include "engine/render/Rect.h"
#include "engine/ui/EventData.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;

class GraphicRaycaster final : public Component {
    REFLECTED_TYPE(GraphicRaycaster);

public:
    bool IgnoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void SetIgnoreReversedGraphics(bool ignore);
    // The canvas it casts into: the nearest enabled canvas at or above its object.
    Canvas* GetCanvas() const;
    // The camera screen points are seen through; null for overlay canvases.
    Camera* EventCamera() const;

    // Appends what lies under the pointer's position, front to back.
    void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results);
    // The same for a screen point.
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results);

    // Enabled raycasters on active objects, in the order they were enabled.
    static const std::vector<Ref<GraphicRaycaster>>& AllEnabled();

    void OnEnable() override;
    void OnDisable() override;

private:
    // A screen box around an entry; unbounded when a corner lies behind the camera.
    struct Box {
        float minX, minY, maxX, maxY;
    };
    struct Entry {
        Graphic* graphic;
        SceneObject* object;
        Matrix4x4 worldToLocal;
        Rect rect;
        Vector3 forward;
        int depth;
    };
    struct Hit {
        const Entry* entry;
        float distance;
    };
    bool IsStale(const Camera* camera) const;
    void Rebuild(const Camera* camera);
    void Collect(SceneObject& node, const Matrix4x4& parentWorld, const Rect& parentRect, bool blocksAbove,
                 int& depth, bool isRoot);
    Ray PointerRay(Vector2 screenPoint) const;

    bool ignoreReversedGraphics_ = true;
    std::vector<Box> boxes_;
    std::vector<Entry> entries_;
    std::vector<Hit> hits_;
    std::int64_t builtFrame_ = -1;
    std::uint64_t builtVersion_ = 0;
    const Camera* builtCamera_ = nullptr;
    Matrix4x4 builtView_;
    Matrix4x4 builtProjection_;
    Matrix4x4 builtInverseProjection_;
    Matrix4x4 builtCameraToWorld_;
    Rect builtPixels_;
    int builtScreenWidth_ = 0;
    int builtScreenHeight_ = 0;
};

}  // namespace engine

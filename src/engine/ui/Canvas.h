#pragma once
// A canvas: the root of a UI tree and how it is shown.
//
//   ScreenSpaceOverlay  on top of everything, in screen pixels: the canvas places its object so
//                       that world x, y are screen pixels (origin bottom left) and sizes its
//                       rectangle to the screen divided by `scaleFactor`; with a
//                       `referenceHeight` above 0 the scale follows the screen instead, so that
//                       the screen's height is always that many canvas units.
//   ScreenSpaceCamera   like overlay, but placed `planeDistance` in front of `worldCamera` and
//                       scaled to fill its view; without a camera it behaves as overlay.
//   WorldSpace          an ordinary object in the world; its RectTransform sets its size, and
//                       pointer hits go through `worldCamera` (the main camera when unset).
// Only a root canvas (no enabled canvas above it) has a mode of its own; nested canvases follow
// their root. A disabled canvas shows nothing and receives no pointer hits.
//
// Layout changes made through the UI components are seen by the next hit test at once. Moving
// UI objects through their Transform is seen from the next frame on, or after
// Canvas::ForceUpdateCanvases().

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"

namespace engine {

enum class RenderMode : std::uint8_t { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public Component {
    REFLECTED_TYPE(Canvas);

public:
    // This canvas's own mode; see EffectiveRenderMode for nested canvases.
    RenderMode GetRenderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode);
    // The root canvas's mode.
    RenderMode EffectiveRenderMode() const;
    Camera* WorldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* camera);
    float PlaneDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance);
    // How many screen pixels one canvas unit covers in screen-space modes; above 0. With a
    // reference height it is the screen's (or the camera's) pixel height over that height.
    float ScaleFactor() const;
    void SetScaleFactor(float factor);
    // Canvas units the screen's height spans whatever its size; 0 (the default) for none.
    float ReferenceHeight() const { return referenceHeight_; }
    void SetReferenceHeight(float height);
    // Among canvases of the same kind, higher orders draw on top and are hit first.
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order);

    // Whether no enabled canvas lies above this one.
    bool IsRootCanvas() const;
    // The topmost enabled canvas at or above this one.
    Canvas* RootCanvas() const;
    // The camera pointer positions are seen through: null for overlay canvases (and camera
    // canvases without a camera); for world-space canvases the world camera or the main camera.
    Camera* EventCamera() const;
    // Whether the canvas places and sizes its own RectTransform (a root in a screen-space mode).
    bool DrivesRect() const;
    // The root rectangle's size in screen-space modes: the screen (or camera) pixels over the scale.
    Vector2 RootSize() const;
    // Places and sizes a screen-space root for the current screen, then re-applies the layout of
    // every RectTransform below it.
    void UpdateLayout();

    // The nearest enabled canvas on `object` or above it; null when none.
    static Canvas* Of(const SceneObject& object);
    // Enabled canvases on active objects, in the order they were enabled.
    static const std::vector<Ref<Canvas>>& AllEnabled();
    // Updates the layout of every enabled root canvas now, and has hit tests rebuild.
    static void ForceUpdateCanvases();
    // UI components call this when something that affects hit tests changes.
    static void NotifyLayoutChanged() { ++layoutVersion_; }
    static std::uint64_t LayoutVersion() { return layoutVersion_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    static inline std::uint64_t layoutVersion_ = 1;

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100.0f;
    float scaleFactor_ = 1.0f;
    float referenceHeight_ = 0.0f;
    int sortingOrder_ = 0;
};

}  // namespace engine

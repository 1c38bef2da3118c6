#pragma once
// A camera: how the scene is seen (placement from its object, field of view, clip planes,
// viewport) and the conversions between world, viewport and screen points.
//
// Spaces. View space is the camera's own, left-handed like the world: x right, y up, looking
// along +z (WorldToCameraMatrix maps world to it). Viewport points have x, y in 0..1 across the
// camera's view (0, 0 bottom left) and z the depth along the view direction in world units,
// negative behind the camera; for points behind a perspective camera x and y come out mirrored
// through the centre, as the projection divides by a negative depth. Screen points are the
// same in pixels of the camera's pixel rectangle.
//
// The main camera is the first enabled camera, in creation order, on an active object whose
// camera tag is "MainCamera" (field "tag"; cameras are untagged unless content says so).
//
// Every frame, in step 10, the render module raises `beforeRender` for each enabled camera
// (by depth, then creation order), culls the enabled renderers against the camera's culling
// matrix, and raises `afterRender`.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Bounds.h"
#include "engine/render/Ray.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"

namespace engine {

enum class CameraClearFlags : std::uint8_t { Skybox, SolidColor, Depth, Nothing };

class Camera final : public Component {
    REFLECTED_TYPE(Camera);

public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    // The main camera (see above); null when no camera qualifies.
    static Camera* Main();
    // Enabled cameras on active objects, in creation order.
    static const std::vector<Ref<Camera>>& AllEnabled();

    // Raised for each camera before it culls and renders; handlers may change its matrices.
    static Callback<RenderContext&, Camera&> beforeRender;
    // Raised for each camera once it has rendered, with the renderers it saw.
    static Callback<RenderContext&, Camera&> afterRender;

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    // Vertical field of view in degrees, 1e-5..179.
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    float NearClipPlane() const { return nearClipPlane_; }
    // Sets the near clip distance; values not above 0 become 0.01.
    void SetNearClipPlane(float distance);
    float FarClipPlane() const { return farClipPlane_; }
    void SetFarClipPlane(float distance) { farClipPlane_ = distance; }
    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
    // Half the height of an orthographic view, in units.
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    // Cameras render from low depth to high.
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    CameraClearFlags ClearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    engine::Color BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(engine::Color color) { backgroundColor_ = color; }
    // The layers this camera sees.
    LayerMask CullingMask() const { return cullingMask_; }
    void SetCullingMask(LayerMask mask) { cullingMask_ = mask; }
    // The part of the screen (or target) it covers, 0..1 on each axis ("rect" in content).
    const engine::Rect& ViewportRect() const { return rect_; }
    void SetViewportRect(const engine::Rect& rect) { rect_ = rect; }
    // The render texture it draws into; null for the screen.
    RenderTexture* TargetTexture() const { return targetTexture_.Get(); }
    void SetTargetTexture(RenderTexture* texture) { targetTexture_ = texture; }

    // The covered area in pixels of the screen (Device::ScreenWidth/Height) or of the target.
    engine::Rect PixelRect() const;
    int PixelWidth() const;
    int PixelHeight() const;
    // Width over height: the pixel rectangle's, unless set.
    float Aspect() const;
    void SetAspect(float aspect);
    void ResetAspect() { aspectSet_ = false; }

    // World to view space: the inverse of the object's position and rotation (scale ignored),
    // unless set.
    Matrix4x4 WorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m);
    void ResetWorldToCameraMatrix() { worldToCameraSet_ = false; }
    Matrix4x4 CameraToWorldMatrix() const { return WorldToCameraMatrix().Inverse(); }
    // View to clip space (perspective or orthographic from the fields), unless set.
    Matrix4x4 ProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m);
    void ResetProjectionMatrix() { projectionSet_ = false; }
    // World to clip space for culling: ProjectionMatrix() * WorldToCameraMatrix() unless set.
    Matrix4x4 CullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4& m);
    // Goes back to culling with the camera's own view and projection.
    void ResetCullingMatrix() { cullingSet_ = false; }
    bool HasCustomCullingMatrix() const { return cullingSet_; }
    // Whether a world point, or some of a world box, lies inside the culling volume.
    bool IsInsideCullingVolume(Vector3 worldPoint) const;
    bool IsInsideCullingVolume(const Bounds& worldBounds) const;
    // Whether some of a world box lies inside the clip volume of a culling matrix, for callers
    // that test many boxes against one camera.
    static bool InsideCullingVolume(const Matrix4x4& culling, const Bounds& worldBounds);

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // WorldToScreenPoint with the camera's view, projection and pixel rectangle given, for
    // callers that convert many points through one camera.
    static Vector3 WorldToScreenPoint(Vector3 world, const Matrix4x4& worldToCamera,
                                      const Matrix4x4& projection, const engine::Rect& pixels);
    // The world point at viewport (x, y) and depth z along the view direction.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // The ray from the near plane through a viewport or screen point (z ignored).
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // The frame in which the render step last processed this camera; 0 before that.
    std::int64_t LastRenderedFrame() const { return lastRenderedFrame_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderModule;
    static Vector3 ViewportPoint(Vector3 world, const Matrix4x4& worldToCamera, const Matrix4x4& projection);
    static Vector3 ScreenPoint(Vector3 viewport, const engine::Rect& pixels);
    Vector4 Unproject(Vector2 ndc, float clipZ, const Matrix4x4& inverseProjection) const;

    std::string tag_;
    float fieldOfView_ = 60.0f;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float depth_ = 0.0f;
    CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
    engine::Color backgroundColor_{0.19f, 0.3f, 0.47f, 0.0f};
    LayerMask cullingMask_ = LayerMask::Everything();
    engine::Rect rect_{0, 0, 1, 1};
    Ref<RenderTexture> targetTexture_;

    float aspect_ = 1.0f;
    Matrix4x4 worldToCamera_;
    Matrix4x4 projection_;
    Matrix4x4 culling_;
    bool aspectSet_ = false;
    bool worldToCameraSet_ = false;
    bool projectionSet_ = false;
    bool cullingSet_ = false;
    std::int64_t lastRenderedFrame_ = 0;
};

}  // namespace engine

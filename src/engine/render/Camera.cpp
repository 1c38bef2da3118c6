/*
 * Turns a camera's settings and placement into matrices, and uses those to convert points between
 * world, viewport and screen and to test what is in view. The view, projection and culling
 * matrices are worked out anew on each request unless an override was set, which then holds until
 * it is reset. The conversions and the default culling matrix go through the same getters, so an
 * override reaches them too. Enabling and disabling a camera keeps the shared list current from
 * which the main camera is picked.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EnabledComponents.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"

namespace engine {

Callback<RenderContext&, Camera&> Camera::beforeRender;
Callback<RenderContext&, Camera&> Camera::afterRender;

namespace {

// Clip space is -w..w on every axis; a point with w <= 0 is never inside.
bool InsideClip(Vector4 c) {
    // With w = 2 an x of 1.5 passes. With w = -1 x would have to be at least 1 and at most -1,
    // which rejects points behind a perspective camera without a separate test.
    return c.x >= -c.w && c.x <= c.w && c.y >= -c.w && c.y <= c.w && c.z >= -c.w && c.z <= c.w;
}

}  // namespace

Camera* Camera::Main() {
    for (const Ref<Camera>& ref : AllEnabled()) {
        Camera* camera = ref.Get();
        // The list is scanned on every call, so a changed tag takes effect at once. With several
        // tagged cameras the earliest created wins.
        if (camera != nullptr && camera->IsActiveAndEnabled() && camera->tag_ == kMainCameraTag)
            return camera;
    }
    return nullptr;
}

const std::vector<Ref<Camera>>& Camera::AllEnabled() { return EnabledComponents<Camera>::All(); }

// Inserting by creation order rather than appending keeps Main's choice the same after a camera is
// switched off and on again.
void Camera::OnEnable() { EnabledComponents<Camera>::AddInCreationOrder(*this); }

void Camera::OnDisable() {
    EnabledComponents<Camera>::Remove(*this);
}

void Camera::SetFieldOfView(float degrees) {
    // The limits keep the angle off 0 and 180 degrees, where a perspective projection degenerates.
    fieldOfView_ = std::clamp(degrees, 1e-5f, 179.0f);
}

void Camera::SetNearClipPlane(float distance) {
    // NaN fails the comparison as well and becomes 0.01.
    nearClipPlane_ = distance > 0 ? distance : 0.01f;
}

engine::Rect Camera::PixelRect() const {
    const RenderTexture* target = targetTexture_.Get();
    const auto targetWidth = static_cast<float>(target != nullptr ? target->Width() : Device::ScreenWidth());
    const auto targetHeight =
        static_cast<float>(target != nullptr ? target->Height() : Device::ScreenHeight());
    // The edges are clamped, not the width, so a rectangle hanging off the view is cut rather than
    // moved: x from -0.5 to 0.5 on an 800 pixel wide target covers pixels 0 to 400.
    const float x0 = std::clamp(rect_.XMin(), 0.0f, 1.0f);
    const float y0 = std::clamp(rect_.YMin(), 0.0f, 1.0f);
    const float x1 = std::clamp(rect_.XMax(), 0.0f, 1.0f);
    const float y1 = std::clamp(rect_.YMax(), 0.0f, 1.0f);
    return engine::Rect::MinMaxRect(x0 * targetWidth, y0 * targetHeight, x1 * targetWidth, y1 * targetHeight);
}

int Camera::PixelWidth() const {
    // Rounds to the nearest pixel, so a width of 266.67 gives 267 where a plain cast would give
    // 266.
    return static_cast<int>(std::lround(PixelRect().width));
}
int Camera::PixelHeight() const {
    return static_cast<int>(std::lround(PixelRect().height));
}

float Camera::Aspect() const {
    if (aspectSet_) return aspect_;
    const engine::Rect r = PixelRect();
    // An empty pixel rectangle, such as that of a zero-sized screen, gives 1, so the projection
    // never gets a zero or infinite aspect from here.
    return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

void Camera::SetAspect(float aspect) {
    // Written as a negation so that NaN is refused too. A refused value leaves the previous
    // aspect, set or automatic, in force.
    if (!(aspect > 0) || !std::isfinite(aspect)) return;
    aspect_ = aspect;
    aspectSet_ = true;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    // While an override is set, moving the object no longer moves the view.
    if (worldToCameraSet_) return worldToCamera_;
    const Transform& t = GetTransform();
    // The translation applies first and brings the camera to the origin, then the inverse rotation
    // turns the world around it. An unrotated camera at (0, 0, -10) sees the world origin at (0,
    // 0, 10).
    return Matrix4x4::Rotate(Quaternion::Inverse(t.Rotation())) * Matrix4x4::Translate(-t.Position());
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
    worldToCamera_ = m;
    worldToCameraSet_ = true;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    // An override also hides later changes to the field of view, clip planes, size and aspect.
    if (projectionSet_) return projection_;
    if (orthographic_) {
        const float halfHeight = orthographicSize_;
        // The size fixes the height and the width follows: size 5 at an aspect of 2 shows 20 by 10
        // units.
        const float halfWidth = halfHeight * Aspect();
        return Matrix4x4::Ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClipPlane_,
                                farClipPlane_);
    }
    return Matrix4x4::Perspective(fieldOfView_, Aspect(), nearClipPlane_, farClipPlane_);
}

void Camera::SetProjectionMatrix(const Matrix4x4& m) {
    projection_ = m;
    projectionSet_ = true;
}

Matrix4x4 Camera::CullingMatrix() const {
    // Without an override this multiplies two matrices on each call; to test many boxes, fetch it
    // once and use InsideCullingVolume.
    return cullingSet_ ? culling_ : ProjectionMatrix() * WorldToCameraMatrix();
}

void Camera::SetCullingMatrix(const Matrix4x4& m) {
    culling_ = m;
    cullingSet_ = true;
}

bool Camera::IsInsideCullingVolume(Vector3 worldPoint) const {
    return InsideClip(CullingMatrix() * Vector4(worldPoint, 1.0f));
}

bool Camera::IsInsideCullingVolume(const Bounds& worldBounds) const {
    return InsideCullingVolume(CullingMatrix(), worldBounds);
}

bool Camera::InsideCullingVolume(const Matrix4x4& m, const Bounds& worldBounds) {
    const Vector3 lo = worldBounds.Min();
    const Vector3 hi = worldBounds.Max();
    Vector4 corners[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 5 is binary 101, which takes hi.x, lo.y and hi.z.
        corners[i] =
            m * Vector4(Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z), 1.0f);
    }
    // Culled only when every corner lies beyond the same plane of the clip volume.
    for (int axis = 0; axis < 3; ++axis) {
        bool allBelow = true;
        bool allAbove = true;
        for (const Vector4& c : corners) {
            // Compares against w instead of dividing by it, since division would flip the sign for
            // corners behind a perspective camera and put them on the wrong side.
            allBelow = allBelow && c[axis] < -c.w;
            allAbove = allAbove && c[axis] > c.w;
        }
        if (allBelow || allAbove) return false;
    }
    // The test errs towards visible: a large box outside near a corner of the volume, with no
    // single plane separating it, still counts as inside.
    return true;
}

Vector3 Camera::ViewportPoint(Vector3 world, const Matrix4x4& worldToCamera, const Matrix4x4& projection) {
    const Vector4 view = worldToCamera * Vector4(world, 1.0f);
    const Vector4 clip = projection * view;
    float w = clip.w;
    // A point in the camera's own plane has w near 0. Nudging it to 1e-7 with its sign kept avoids
    // dividing by zero, and the result is very large rather than infinite or NaN.
    if (std::abs(w) < 1e-7f) w = w < 0 ? -1e-7f : 1e-7f;
    // Maps -1..1 to 0..1, so a clip ratio of 0 lands on 0.5. The depth comes from view space, as
    // the projected z is not in world units.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ScreenPoint(Vector3 viewport, const engine::Rect& r) {
    // In a rectangle starting at 400 and 800 wide, a viewport x of 0.5 is pixel 800. The depth
    // passes through unchanged.
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    return ViewportPoint(world, WorldToCameraMatrix(), ProjectionMatrix());
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    return ScreenPoint(viewport, PixelRect());
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const engine::Rect r = PixelRect();
    // Undoes ScreenPoint; a rectangle without width or height yields 0 on that axis instead of
    // dividing by zero.
    return {r.width != 0 ? (screen.x - r.x) / r.width : 0.0f,
            r.height != 0 ? (screen.y - r.y) / r.height : 0.0f, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world, const Matrix4x4& worldToCamera, const Matrix4x4& projection,
                                   const engine::Rect& pixels) {
    return ScreenPoint(ViewportPoint(world, worldToCamera, projection), pixels);
}

Vector4 Camera::Unproject(Vector2 ndc, float clipZ, const Matrix4x4& inverseProjection) const {
    Vector4 v = inverseProjection * Vector4(ndc.x, ndc.y, clipZ, 1.0f);
    // Undoes the perspective divide. A w of almost 0 stands for a point at infinity, so the vector
    // is then returned undivided.
    if (std::abs(v.w) > 1e-12f) v = Vector4(v.x / v.w, v.y / v.w, v.z / v.w, 1.0f);
    return v;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Vector2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
    const Matrix4x4 inverseProjection = ProjectionMatrix().Inverse();
    // Clip z runs from -1 at the near plane to 1 at the far plane, so these are the two ends, in
    // view space, of the line through the viewport point.
    const Vector4 nearPoint = Unproject(ndc, -1.0f, inverseProjection);
    const Vector4 farPoint = Unproject(ndc, 1.0f, inverseProjection);
    const float span = farPoint.z - nearPoint.z;
    // Depth is linear along that line, so one formula serves both projections. With planes at 0.3
    // and 1000, a depth of 10 gives t = 9.7 / 999.7, about 0.0097. It is not clamped, so depths
    // outside the clip planes extrapolate along the line.
    const float t = std::abs(span) > 1e-12f ? (viewport.z - nearPoint.z) / span : 0.0f;
    const Vector3 a(nearPoint.x, nearPoint.y, nearPoint.z);
    const Vector3 b(farPoint.x, farPoint.y, farPoint.z);
    return CameraToWorldMatrix().MultiplyPoint(a + (b - a) * t);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Vector2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
    const Matrix4x4 inverseProjection = ProjectionMatrix().Inverse();
    const Matrix4x4 toWorld = CameraToWorldMatrix();
    const Vector4 nearPoint = Unproject(ndc, -1.0f, inverseProjection);
    const Vector4 farPoint = Unproject(ndc, 1.0f, inverseProjection);
    const Vector3 origin = toWorld.MultiplyPoint(Vector3(nearPoint.x, nearPoint.y, nearPoint.z));
    const Vector3 through = toWorld.MultiplyPoint(Vector3(farPoint.x, farPoint.y, farPoint.z));
    // Taking the direction from two unprojected points also suits an orthographic camera, whose
    // rays start at different origins and run parallel.
    return Ray(origin, through - origin);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

REGISTER_ENUM(CameraClearFlags, "CameraClearFlags") {
    type.Value("Skybox", CameraClearFlags::Skybox)
        .Value("SolidColor", CameraClearFlags::SolidColor)
        .Value("Depth", CameraClearFlags::Depth)
        .Value("Nothing", CameraClearFlags::Nothing);
}

REGISTER_COMPONENT(Camera, "Camera") {
    type.Doc("A camera: how the scene is seen (placement from its object, field of view, clip planes, viewport) and the conversions between world, viewport and screen points.");
    // Aspect, target texture and the matrix overrides are not listed, so they can be set only from
    // code.
    type.Field("tag", &Camera::tag_)
        .Field("fieldOfView", &Camera::fieldOfView_)
        .Field("nearClipPlane", &Camera::nearClipPlane_)
        .Field("farClipPlane", &Camera::farClipPlane_)
        .Field("orthographic", &Camera::orthographic_)
        .Field("orthographicSize", &Camera::orthographicSize_)
        .Field("depth", &Camera::depth_)
        .Field("clearFlags", &Camera::clearFlags_)
        .Field("backgroundColor", &Camera::backgroundColor_)
        .Field("cullingMask", &Camera::cullingMask_)
        .Field("rect", &Camera::rect_);
}

}  // namespace engine

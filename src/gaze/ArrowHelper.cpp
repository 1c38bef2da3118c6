/*
 * Shows an arrow on a padded border of the canvas while the target is out of view. Update leaves
 * early while the helper is off, the target is absent or the countdown runs; after that it passes
 * the main camera to PointToObject, which either hides the arrow or places it. The arrow's place
 * comes from the target projected into canvas space, its angle from the target in camera space, so
 * the two are worked out separately. The timer ties the frames together: switching the helper and
 * seeing the target both reset it.
 */
#include "gaze/ArrowHelper.h"

#include <cmath>

#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "shell/XRManager.h"

namespace Corvane::Brambleton {

namespace {
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
}  // namespace

bool ArrowHelper::InVr() { return XRManager::Instance()->XREnabled(); }

void ArrowHelper::ShowArrow(bool shown) {
    if (engine::Image* image = arrow.Get()) image->GetSceneObject().SetActive(shown);
}

void ArrowHelper::SetHelperEnabled(bool enabled) {
    helperEnabled = enabled;
    timer = countdownShowHelp;
    if (!enabled) ShowArrow(false);
}

// The countdown is left alone, so once it has run out the arrow turns to the new target on the
// next Update.
void ArrowHelper::ChangeTarget(engine::SceneObject* newTarget) { objectToPointTo = newTarget; }

void ArrowHelper::Update() {
    if (!helperEnabled || objectToPointTo.IsAbsent()) return;
    // The frame that uses up the timer still returns, so the first visibility check falls on the
    // frame after it.
    if (timer > 0) {
        timer -= engine::Time::DeltaTime();
        return;
    }
    if (const engine::Camera* camera = engine::Camera::Main()) PointToObject(*camera);
}

bool ArrowHelper::IsObjectVisible(const engine::Camera& camera, engine::Vector3 p) const {
    const engine::Vector3 v = camera.WorldToViewportPoint(p);
    const bool vr = InVr();
    const engine::Vector2 lo = vr ? minVRVisibleValues : minNonVRVisibleValues;
    const engine::Vector2 hi = vr ? maxVRVisibleValues : maxNonVRVisibleValues;
    // The bounds are inclusive: with the default window x = -0.05 still counts as seen and x =
    // 1.02 does not. The depth test is needed because a point behind the camera can project into
    // the window too.
    return lo.x <= v.x && v.x <= hi.x && lo.y <= v.y && v.y <= hi.y && v.z > 0;
}

engine::Vector3 ArrowHelper::CalculateScreenPosition(engine::Vector3 p, const engine::Camera& camera,
                                                     const engine::RectTransform& area, bool overlay) {
    const engine::Vector3 s = camera.WorldToScreenPoint(p);
    // Behind the camera the projection mirrors the point through the centre of the view; flip it
    // back about that centre. (Negating the pixel coordinates themselves would flip it about the
    // screen's corner and send the arrow to the bottom left whatever the target's side.)
    const engine::Rect pixels = camera.PixelRect();
    const engine::Vector2 centre(pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f);
    const float k = s.z < 0 ? -1.0f : 1.0f;
    // With the centre at x = 400, a point behind the camera that projects to 500 becomes 300,
    // while one in front stays at 500.
    const engine::Vector2 screen(centre.x + (s.x - centre.x) * k, centre.y + (s.y - centre.y) * k);
    engine::Vector2 local;
    // An overlay canvas lies on the screen itself: its points are not reached through the camera.
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(area, screen, overlay ? nullptr : &camera,
                                                                          local)) {
        local = screen;
    }
    return engine::Vector3(local.x, local.y, 0);
}

float ArrowHelper::RotatePointerTowardsTargetPosition(const engine::Camera& camera) const {
    const engine::SceneObject* target = objectToPointTo.Get();
    if (target == nullptr) return 0;
    const engine::Vector3 q =
        camera.GetSceneObject().GetTransform().InverseTransformPoint(target->GetTransform().Position());
    // Zero degrees means the arrow points along +x: a target to the right gives 90 - 90 = 0, one
    // straight above gives 180 - 90 = 90, one straight below 0 - 90 = -90. Depth is not used, so a
    // target behind the camera needs no flip here.
    return std::atan2(q.x, -q.y) * kRadToDeg - 90;
}

void ArrowHelper::PointToObject(const engine::Camera& camera) {
    const engine::SceneObject* target = objectToPointTo.Get();
    const engine::Canvas* frame = canvas.Get();
    if (target == nullptr) return;
    const engine::Vector3 p = target->GetTransform().Position();
    if (IsObjectVisible(camera, p)) {
        // Refilling the timer also pauses the checks: Update does not look at the target again
        // until the countdown has run out, and the arrow stays hidden until then even if the
        // target leaves the view sooner.
        timer = countdownShowHelp;
        ShowArrow(false);
        return;
    }
    ShowArrow(true);
    const engine::RectTransform* area = frame != nullptr ? frame->GetComponent<engine::RectTransform>() : nullptr;
    engine::Image* image = arrow.Get();
    if (area == nullptr || image == nullptr) return;
    const engine::Rect rect = area->GetRect();
    const float pad = InVr() ? vrBorderPadding : borderPadding;
    // Half extents of the border, measured from the centre: a canvas 800 by 600 with padding 0.9
    // gives W = 360 and H = 270.
    const float W = rect.width * 0.5f * pad;
    const float H = rect.height * 0.5f * pad;
    const engine::Vector3 at =
        CalculateScreenPosition(p, camera, *area, frame->EffectiveRenderMode() == engine::RenderMode::ScreenSpaceOverlay);
    // Slope of the line from the centre to the target. Going through the angle gives a very large
    // but finite slope when at.x is 0, where at.y / at.x would divide by zero.
    const float m = std::tan(std::atan2(at.y, at.x));
    float X = at.x > 0 ? W : -W;
    float Y = X * m;
    // The line is first cut at the left or right edge, then pulled back along itself if that lies
    // too high or too low. With W = 360, H = 270 and the target at (200, 400), m is 2 and Y is
    // 720, so the arrow goes to (135, 270); a target at (-200, 400) has m = -2 and ends at (-135,
    // 270).
    if (Y > H) {
        X = H / m;
        Y = H;
    } else if (Y < -H) {
        X = -H / m;
        Y = -H;
    }
    engine::Transform& t = image->GetSceneObject().GetTransform();
    t.SetLocalRotation(engine::Quaternion::Euler(0, 0, RotatePointerTowardsTargetPosition(camera)));
    // The offsets are in the canvas rectangle's local space, so the arrow's parent has to share
    // that space for the arrow to land on the border.
    t.SetLocalPosition(engine::Vector3(X, Y, 0));
}

REGISTER_COMPONENT(ArrowHelper, "Corvane.Brambleton.ArrowHelper") {
    type.Doc("An arrow at the edge of the view pointing to a target the child has not found.")
        .Field("canvas", &ArrowHelper::canvas)
        .Field("arrow", &ArrowHelper::arrow)
        .Field("objectToPointTo", &ArrowHelper::objectToPointTo)
        .Field("countdownShowHelp", &ArrowHelper::countdownShowHelp)
        .Field("minNonVRVisibleValues", &ArrowHelper::minNonVRVisibleValues)
        .Field("maxNonVRVisibleValues", &ArrowHelper::maxNonVRVisibleValues)
        .Field("borderPadding", &ArrowHelper::borderPadding)
        .Field("minVRVisibleValues", &ArrowHelper::minVRVisibleValues)
        .Field("maxVRVisibleValues", &ArrowHelper::maxVRVisibleValues)
        .Field("vrBorderPadding", &ArrowHelper::vrBorderPadding)
        .Field("helperEnabled", &ArrowHelper::helperEnabled)
        .State("timer", &ArrowHelper::timer)
        .Operation("SetHelperEnabled", &ArrowHelper::SetHelperEnabled)
        .Operation("ChangeTarget", &ArrowHelper::ChangeTarget);
}

}  // namespace Corvane::Brambleton

/*
 * Drives the bear's looks and movement: the colour grade, mouth and iris on its head, its walk to
 * a waypoint, and its collapse and revival. Material changes go through Head and read the slots
 * afresh, so a swapped material is picked up by the next call. Timed work runs in routines; colour
 * fades share one handle, colorRoutine, which decides whether a new fade replaces the running one
 * or is dropped. A missing part does not stop the bear: the step that needs it is skipped, in
 * several cases with a warning from ReportOnce.
 */
#include "characters/Bear.h"

#include <algorithm>
#include <cmath>

#include "characters/EyesMovement.h"
#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {

namespace {

// Keys for ReportOnce. kMissingMouth has to stay last, because the value of the mouth expression
// is added to it to give each expression its own key: expression 2 reports under 5 + 2 = 7.
enum Failure { kNoRenderer, kSlotOutOfRange, kNoWaypoint, kPotWithoutBody, kNoEyes, kMissingMouth };

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// A share of a duration; a duration of zero or less is over at once instead of dividing by it.
float Progress(float timer, float duration) {
    // A timer of 1 in a duration of 4 gives 0.25. With a duration of 0 the loops in Walk make a
    // single pass, and the 1 returned here puts the bear straight at its goal.
    return duration > 0 ? Clamp01(timer / duration) : 1.0f;
}

// Brings an angle into one turn from 0 upwards. fmod keeps the sign of its input, hence the added
// turn: 450 gives 90, and -90 stays -90 until 360 is added, giving 270.
float Normalised(float degrees) {
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0 ? wrapped + 360.0f : wrapped;
}

}  // namespace

// The key alone decides whether a message is new, not its text: after a warning about slot 1, one
// about slot 2 under the same key is not logged.
void Bear::ReportOnce(int key, const std::string& message) {
    if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
    reported.push_back(key);
    engine::Log::Warning(message, this);
}

void Bear::Awake() {
    // Either lookup may find nothing, so the methods that use these two check them for null first.
    animator = GetComponent<engine::Animator>();
    bearEyesMovement = GetComponent<EyesMovement>();
    SetGradeValue(startColorGradeValue);
    SetBearEyesStandardOffset();
}

void Bear::Start() {
    if (EyesMovement* eyes = bearEyesMovement.Get()) eyes->SetBoneStartingPosition(irisOffsetPosition);
}

// The slots are read from the renderer each time rather than kept: the eyes give the head its
// own copy of the iris when they wake, before or after the bear, and a list kept from before
// would grade and offset materials the head no longer draws, or put them back in its slots.
engine::Renderer* Bear::Head() {
    engine::Renderer* renderer = bearRenderer.Get();
    if (renderer == nullptr) {
        ReportOnce(kNoRenderer,
                   "Bear: 'bearRenderer' is not set, so grade, mouth and eyes do not change; set it to "
                   "the head's renderer");
    }
    return renderer;
}

std::vector<engine::Material*> Bear::Materials() {
    engine::Renderer* renderer = Head();
    return renderer != nullptr ? renderer->SharedMaterials() : std::vector<engine::Material*>();
}

// Gives null when there is no head renderer, so callers test the material before they write to it.
engine::Material* Bear::Slot(int i) {
    engine::Renderer* renderer = Head();
    return renderer != nullptr ? renderer->SharedMaterialAt(i) : nullptr;
}

void Bear::SetMaterialAt(engine::Material* material, int i) {
    engine::Renderer* renderer = Head();
    if (renderer == nullptr) return;
    if (i < 0 || i >= renderer->MaterialCount()) {
        ReportOnce(kSlotOutOfRange, "Bear: the renderer has no material slot " + std::to_string(i) +
                                        "; give the bear's head the slots 0 body, 1 mouth, 2 iris");
        return;
    }
    // The renderer takes its materials as a whole list, so the current one is copied, one entry is
    // replaced and the list is handed back; the other slots keep what they had. A null material is
    // accepted and empties the slot.
    std::vector<engine::Material*> all = renderer->SharedMaterials();
    all[static_cast<std::size_t>(i)] = material;
    renderer->SetSharedMaterials(all);
}

void Bear::SetGradeValue(float newVal) {
    // The start grade may be the larger of the two, and std::clamp needs its bounds in order. With
    // start 1 and end 0 the range is 0 to 1, and a value of 1.5 becomes 1.
    const float low = std::min(startColorGradeValue, endColorGradeValue);
    const float high = std::max(startColorGradeValue, endColorGradeValue);
    gradeValue = std::clamp(newVal, low, high);
    if (engine::Material* body = albedoBearMaterial()) body->SetFloat(ShaderGradeValueName, gradeValue);
    if (engine::Material* mouth = mouthBearMaterial()) mouth->SetFloat(ShaderGradeValueName, gradeValue);
}

void Bear::ChangeToEndColor() {
    // Passing false means this request is dropped while any fade is running, even one towards the
    // start colour.
    ChangeColorOverTime(gradeValue, endColorGradeValue, timeToChangeColor, false);
}

void Bear::ChangeToStartColor() {
    // Passing true stops a running fade and starts from the grade it had reached, so the colour
    // does not jump.
    ChangeColorOverTime(gradeValue, startColorGradeValue, timeToChangeColor, true);
}

engine::RoutineHandle Bear::ChangeColorOverTime(float startingVal, float endVal, float time, bool interrupt) {
    if (colorRoutine.IsRunning()) {
        // The caller gets the handle of the fade already running; its own values are not used.
        if (!interrupt) return colorRoutine;
        StopRoutine(colorRoutine);
    }
    colorRoutine = StartRoutine(ColorRoutine(startingVal, endVal, time));
    return colorRoutine;
}

engine::Routine Bear::ColorRoutine(float startingVal, float endVal, float time) {
    // The factor is the elapsed time itself, so the grade arrives after one second and is then
    // held until `time` has passed.
    float timer = 0;
    // With a time of 3 the grade arrives after 1 second, but the routine runs for about 3, and
    // until then ChangeColorOverTime still sees a running fade.
    while (timer < time) {
        timer += engine::Time::DeltaTime();
        SetGradeValue(startingVal + (endVal - startingVal) * Clamp01(timer));
        co_await engine::EndOfFrame();
    }
    // Reached when the fade runs to its end. A fade stopped by ChangeColorOverTime does not get
    // here, so it cannot clear the handle of the one that replaced it.
    colorRoutine = {};
}

void Bear::SetBearMouthTo(MouthExpression expression) {
    // The grade has to be read before the slot changes: the new mouth material carries its own
    // value and would otherwise not match the head in the middle of a fade. With an empty slot,
    // gradeValue stands in.
    const engine::Material* old = mouthBearMaterial();
    const float grade = old != nullptr ? old->GetFloat(ShaderGradeValueName) : gradeValue;
    const MouthExpressionFile* file = mouthExpressionAssetFile.Get();
    engine::Material* mouth = file != nullptr ? file->GetMaterialForExpression(expression) : nullptr;
    if (mouth == nullptr) {
        ReportOnce(kMissingMouth + static_cast<int>(expression),
                   std::string("Bear: no mouth for '") + MouthExpressionName(expression) +
                       "' in 'mouthExpressionAssetFile', so the mouth slot is left empty; add the expression "
                       "to the file");
    }
    // A null mouth is written as well, which empties the slot instead of leaving the previous
    // expression on the face.
    SetMaterialAt(mouth, 1);
    if (mouth != nullptr) mouth->SetFloat(ShaderGradeValueName, grade);
}

void Bear::SetBearEyesStandardOffset() {
    if (engine::Material* iris = irisBearMaterial()) iris->SetMainTextureOffset(irisStandardOffset);
}

void Bear::SetBearEyesCollapseOffset() {
    if (engine::Material* iris = irisBearMaterial()) iris->SetMainTextureOffset(irisCollapseOffset);
}

void Bear::MoveToNextWayPoint() {
    if (currentWaypoint < 0 || static_cast<std::size_t>(currentWaypoint) >= wayPoints.size()) {
        ReportOnce(kNoWaypoint, "Bear: MoveToNextWayPoint has no waypoint " +
                                    std::to_string(currentWaypoint) +
                                    " to walk to; give the bear a waypoint in 'wayPoints'");
        return;
    }
    // Walk keeps this pointer into wayPoints across its waits, so the list must not be resized or
    // replaced while the bear is walking.
    StartRoutine(Walk(&wayPoints[static_cast<std::size_t>(currentWaypoint)]));
}

engine::Routine Bear::Walk(Waypoint* waypoint) {
    engine::Transform& self = GetTransform();
    // Start and destination are taken once, so a target that moves later is not followed, whereas
    // the point to look at is read again on each pass. Without a destination the bear stays in
    // place for timeToReach, then still turns and invokes the hook.
    const engine::Vector3 startingPosition = self.Position();
    const engine::Transform* target = waypoint->destination.Get();
    const engine::Vector3 destination = target != nullptr ? target->Position() : startingPosition;
    float timer = 0;
    while (timer <= waypoint->timeToReach) {
        const float t = Progress(timer, waypoint->timeToReach);
        self.SetPosition(startingPosition + (destination - startingPosition) * t);
        if (const engine::Transform* look = waypoint->lookAtWhileWalking.Get())
            self.LookAt(look->Position(), engine::Vector3::Up);
        co_await engine::Seconds(engine::Time::DeltaTime());
        timer += engine::Time::DeltaTime();
    }
    const engine::Vector3 euler = self.LocalEulerAngles();
    // The start angles are wrapped but the final ones are used as authored, and each axis is
    // blended as a plain number. From -90, taken as 270, a final angle of 360 turns 90 degrees
    // forward, while 0 turns 270 degrees back.
    const engine::Vector3 startingRotation(Normalised(euler.x), Normalised(euler.y), Normalised(euler.z));
    const engine::Vector3 finalRotation = waypoint->rotationAtDestination;
    timer = 0;
    while (timer <= waypoint->timeToFinalRotation) {
        const float t = Progress(timer, waypoint->timeToFinalRotation);
        self.SetLocalEulerAngles(startingRotation + (finalRotation - startingRotation) * t);
        co_await engine::Seconds(engine::Time::DeltaTime());
        timer += engine::Time::DeltaTime();
    }
    // Invoked after the turn as well as the walk, so listeners find the bear done with both.
    waypoint->onDestinationReached.Invoke();
}

void Bear::StartScene01Animation() {
    if (engine::Animator* controller = animator.Get()) controller->SetTrigger(scene_01TriggerName);
}

void Bear::Collapse() {
    if (engine::SceneObject* pot = honeyPotGO.Get()) {
        engine::Ref<engine::Rigidbody> body = pot->GetComponent<engine::Rigidbody>();
        // The pot leaves the bear's hierarchy before it is pushed, so it no longer hangs on the
        // bear's transform as it falls.
        pot->GetTransform().SetParent(nullptr, true);
        if (engine::Rigidbody* rb = body.Get()) {
            rb->useGravity = true;
            rb->AddForce(engine::Vector3(-25, 10, 10), engine::ForceMode::Force);
            StartRoutine(DoAfterDelay(
                [body] {
                    // The body is fetched through the reference again after the 3 seconds, rather
                    // than through a raw pointer held across the wait. Freezing it ends the pot's
                    // movement.
                    if (engine::Rigidbody* frozen = body.Get())
                        frozen->constraints = engine::RigidbodyConstraints::FreezeAll;
                },
                3));
        } else {
            ReportOnce(kPotWithoutBody,
                       "Bear: the honey pot has no Rigidbody, so it does not fall; add one to 'honeyPotGO'");
        }
    }
    // Does not interrupt: if the bear is already changing colour, that fade carries on.
    ChangeColorOverTime(gradeValue, endColorGradeValue, timeToChangeColor, false);
    EyesMovement* eyes = bearEyesMovement.Get();
    if (eyes == nullptr)
        ReportOnce(kNoEyes, "Bear: no EyesMovement beside the bear, so its eyes do not close; add one");
    if (eyes != nullptr) eyes->StopBlinking();
    // Blinking stops at once, but the iris shift and the closed-eye expression wait for
    // delayCloseEyes. Nothing cancels this step, so ComeBackToLife belongs after it has run.
    StartRoutine(DoAfterDelay(
        [this] {
            SetBearEyesCollapseOffset();
            if (EyesMovement* closing = bearEyesMovement.Get()) closing->SetExpression("DarkBlueEyes");
        },
        delayCloseEyes));
}

void Bear::ComeBackToLife(float delayForMoutchExpression) {
    // Interrupts the darkening if it is still under way. The left eye and iris recover now; the
    // mouth and right eye follow after the delay, and the new mouth takes over whatever grade the
    // fade has reached.
    ChangeColorOverTime(gradeValue, startColorGradeValue, timeToChangeColor, true);
    SetBearEyesStandardOffset();
    if (EyesMovement* eyes = bearEyesMovement.Get()) eyes->SetLeftEyeExpression("Standard");
    StartRoutine(DoAfterDelay(
        [this] {
            SetBearMouthTo(MouthExpression::Happy);
            if (EyesMovement* eyes = bearEyesMovement.Get()) eyes->SetRightEyeExpression("Standard");
        },
        delayForMoutchExpression));
}

// The callback is taken by value so that it lives in the routine across the wait; a reference to
// the caller's temporary would be gone by then.
engine::Routine Bear::DoAfterDelay(engine::Callback<> callback, float delay) {
    co_await engine::Seconds(delay);
    if (callback) callback();
}

REGISTER_RECORD(Bear::Waypoint, "Corvane.Brambleton.Bear.Waypoint") {
    type.Field("destination", &Bear::Waypoint::destination)
        .Field("timeToReach", &Bear::Waypoint::timeToReach)
        .Field("lookAtWhileWalking", &Bear::Waypoint::lookAtWhileWalking)
        .Field("rotationAtDestination", &Bear::Waypoint::rotationAtDestination)
        .Field("timeToFinalRotation", &Bear::Waypoint::timeToFinalRotation)
        .Field("onDestinationReached", &Bear::Waypoint::onDestinationReached);
}

// gradeValue is registered as State, apart from the authored fields, since Awake sets it from
// startColorGradeValue.
REGISTER_COMPONENT(Bear, "Corvane.Brambleton.Bear") {
    type.Field("bearRenderer", &Bear::bearRenderer)
        .Field("honeyPotGO", &Bear::honeyPotGO)
        .Field("mouthExpressionAssetFile", &Bear::mouthExpressionAssetFile)
        .Field("startColorGradeValue", &Bear::startColorGradeValue)
        .Field("endColorGradeValue", &Bear::endColorGradeValue)
        .Field("timeToChangeColor", &Bear::timeToChangeColor)
        .Field("delayCloseEyes", &Bear::delayCloseEyes)
        .Field("irisOffsetPosition", &Bear::irisOffsetPosition)
        .Field("irisStandardOffset", &Bear::irisStandardOffset)
        .Field("irisCollapseOffset", &Bear::irisCollapseOffset)
        .Field("wayPoints", &Bear::wayPoints)
        .State("gradeValue", &Bear::gradeValue)
        .Operation("SetGradeValue", &Bear::SetGradeValue)
        .Operation("ChangeToEndColor", &Bear::ChangeToEndColor)
        .Operation("ChangeToStartColor", &Bear::ChangeToStartColor)
        .Operation("SetBearMouthTo", &Bear::SetBearMouthTo)
        .Operation("SetBearMouthHappy", &Bear::SetBearMouthHappy)
        .Operation("SetBearMouthSad", &Bear::SetBearMouthSad)
        .Operation("SetBearMouthAstonished", &Bear::SetBearMouthAstonished)
        .Operation("SetBearEyesStandardOffset", &Bear::SetBearEyesStandardOffset)
        .Operation("SetBearEyesCollapseOffset", &Bear::SetBearEyesCollapseOffset)
        .Operation("MoveToNextWayPoint", &Bear::MoveToNextWayPoint)
        .Operation("StartScene01Animation", &Bear::StartScene01Animation)
        .Operation("Collapse", &Bear::Collapse)
        .Operation("ComeBackToLife", &Bear::ComeBackToLife);
}

}  // namespace Corvane::Brambleton

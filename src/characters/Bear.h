#pragma once
// The bear: walks to its waypoints, fades its colour grade (body and mouth) between its
// normal and collapsed values, swaps mouths, and collapses (drops the honey pot, greys out,
// closes its eyes) and comes back to life, all on calls from the story's hooks and clips.

#include <string>
#include <vector>

#include "characters/MouthExpressionFile.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class Animator;
class Material;
class Renderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace Corvane::Brambleton {

class EyesMovement;

class Bear : public engine::Component {
    REFLECTED_TYPE(Bear);

public:
    class Waypoint {
        REFLECTED_TYPE(Waypoint);

    public:
        engine::Transform* Destination() const { return destination.Get(); }
        float TimeToReach() const { return timeToReach; }
        engine::Transform* LookAtWhileWalking() const { return lookAtWhileWalking.Get(); }
        engine::Vector3 RotationAtDestination() const { return rotationAtDestination; }
        float TimeToFinalRotation() const { return timeToFinalRotation; }
        engine::EventHook<>& OnDestinationReached() { return onDestinationReached; }

        engine::Ref<engine::Transform> destination;
        float timeToReach = 0;
        engine::Ref<engine::Transform> lookAtWhileWalking;
        engine::Vector3 rotationAtDestination;
        float timeToFinalRotation = 0;
        engine::EventHook<> onDestinationReached;
    };

    static constexpr const char* ShaderGradeValueName = "_GradeValue";
    static constexpr const char* scene_01TriggerName = "StartScene01";

    // Puts `material` in slot `i` of the cached slots and gives the renderer the whole set back.
    void SetMaterialAt(engine::Material* material, int i);
    // Clamps the grade between the start and end grades and writes it to body and mouth.
    void SetGradeValue(float newVal);
    // Fades to the collapsed grade, unless a fade is running.
    void ChangeToEndColor();
    // Fades back to the normal grade, taking over from a running fade.
    void ChangeToStartColor();
    // Starts a fade of the grade; a running fade is kept (and its handle returned) unless `interrupt`.
    engine::RoutineHandle ChangeColorOverTime(float startingVal, float endVal, float time, bool interrupt);
    // Swaps the mouth for the expression's material, keeping the current grade.
    void SetBearMouthTo(MouthExpression expression);
    void SetBearMouthHappy() { SetBearMouthTo(MouthExpression::Happy); }
    void SetBearMouthSad() { SetBearMouthTo(MouthExpression::Sad); }
    void SetBearMouthAstonished() { SetBearMouthTo(MouthExpression::Astonished); }
    // Moves the iris texture to where the open eyes are.
    void SetBearEyesStandardOffset();
    // Moves the iris texture to where the collapsed eyes are.
    void SetBearEyesCollapseOffset();
    // Walks to the current waypoint, then turns to its final rotation and fires its hook.
    void MoveToNextWayPoint();
    // Sets the first scene's trigger on the bear's animation controller.
    void StartScene01Animation();
    // Drops the honey pot, fades to the collapsed grade and closes the eyes after a delay.
    void Collapse();
    // Fades back, opens the left eye at once and the right one with the happy mouth after the delay.
    void ComeBackToLife(float delayForMoutchExpression);

    float GradeValue() const { return gradeValue; }
    int CurrentWaypoint() const { return currentWaypoint; }
    bool IsChangingColor() const { return colorRoutine.IsRunning(); }
    // The renderer's slots as it holds them now (so also the eyes' own copy of the iris).
    std::vector<engine::Material*> Materials();
    engine::Material* albedoBearMaterial() { return Slot(0); }
    engine::Material* mouthBearMaterial() { return Slot(1); }
    engine::Material* irisBearMaterial() { return Slot(2); }

    void Awake() override;
    void Start() override;

private:
    // The renderer, reporting once when it is not set.
    engine::Renderer* Head();
    engine::Material* Slot(int i);
    engine::Routine ColorRoutine(float startingVal, float endVal, float time);
    engine::Routine Walk(Waypoint* waypoint);
    engine::Routine DoAfterDelay(engine::Callback<> callback, float delay);

    engine::Ref<engine::Renderer> bearRenderer;
    engine::Ref<engine::SceneObject> honeyPotGO;
    engine::Ref<MouthExpressionFile> mouthExpressionAssetFile;
    float startColorGradeValue = 6;
    float endColorGradeValue = -2;
    float timeToChangeColor = 3;
    float delayCloseEyes = 0.95f;
    engine::Vector3 irisOffsetPosition{-4.237518e-10f, 0.004609155f, -3.72529e-11f};
    engine::Vector2 irisStandardOffset{0, -0.21f};
    engine::Vector2 irisCollapseOffset{0, -0.05f};
    std::vector<Waypoint> wayPoints;

    engine::Ref<engine::Animator> animator;
    int currentWaypoint = 0;
    engine::RoutineHandle colorRoutine;
    float gradeValue = 0;
    engine::Ref<EyesMovement> bearEyesMovement;
    std::vector<int> reported;  // failures already logged, so a hook firing every frame logs once
    // Logs `message` the first time failure `key` happens.
    void ReportOnce(int key, const std::string& message);
};

}  // namespace Corvane::Brambleton

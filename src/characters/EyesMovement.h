#pragma once
// Drives a character's eyes: every frame both eye offsets of the eye material are the current
// expressions' atlas offsets plus a small movement that follows the rig's eye bone, or the
// blink pose while a blink shows. Blinking runs at random pauses once an expression that can
// blink is chosen, and stops whenever one eye is set on its own.

#include <random>
#include <string>
#include <vector>

#include "characters/EyesExpressionFile.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class Material;
class Renderer;
class Transform;
}  // namespace engine

namespace Corvane::Brambleton {

class EyesMovement : public engine::Component {
    REFLECTED_TYPE(EyesMovement);

public:
    static constexpr const char* LeftEyeOffsetShaderName = "_OffsetLeft";
    static constexpr const char* RightEyeOffsetShaderName = "_OffsetRight";

    // Both eyes take the named expression; blinking restarts when it can blink.
    void SetExpression(const std::string& id);
    // Stops blinking; the left eye alone takes the named expression.
    void SetLeftEyeExpression(const std::string& id);
    // Stops blinking; the right eye alone takes the named expression.
    void SetRightEyeExpression(const std::string& id);
    // Stops the blink routine and opens the eyes of a blink in progress.
    void StopBlinking();
    // Replaces the bone's rest position against which its movement is measured.
    void SetBoneStartingPosition(engine::Vector3 newPos) { boneStartingPos = newPos; }

    bool SeparateEyes() const { return separateEyes; }
    void SetSeparateEyes(bool separate) { separateEyes = separate; }
    bool IsBlinking() const { return isBlinking; }
    engine::Vector2 LeftEyeOffset() const { return leftEyeOffset; }
    engine::Vector2 RightEyeOffset() const { return rightEyeOffset; }
    engine::Vector2 BlinkOffset() const { return blinkOffset; }
    engine::Vector3 BoneStartingPos() const { return boneStartingPos; }
    // The expression an eye holds now; null when it holds none.
    const EyeExpression* LeftEyeExpression() const { return Current(leftEyeExpression); }
    const EyeExpression* RightEyeExpression() const { return Current(rightEyeExpression); }
    // The material whose eye offsets are written; null without a renderer.
    engine::Material* EyesMaterial() const { return eyesMaterial; }

    void Awake() override;
    void Update() override;

private:
    // The expression an eye points at, unless it came from a file that is gone.
    const EyeExpression* Current(const EyeExpression* expression) const;
    // The first record named `id`, logging a missing name once.
    const EyeExpression* Lookup(const std::string& id);
    engine::Vector2 CalculateEyeOffset(const EyeExpression* expression) const;
    engine::Routine Blink();

    engine::Ref<engine::Renderer> renderer;
    engine::Ref<engine::Transform> targetBone;
    engine::Ref<EyesExpressionFile> expressionsOffsets;
    int eyesMaterialNumber = 1;
    engine::Vector2 scaleReducer{100, 10};
    bool reverseX = true;
    bool reverseY = true;
    float maxOffsetX = 0.04f;
    float maxOffsetY = 0.05f;
    float blinkTime = 0.3f;
    float minTimeBetweenBlinks = 3;
    float maxTimeBetweenBlinks = 6;

    engine::Vector3 boneStartingPos;
    engine::Vector2 leftEyeOffset;
    engine::Vector2 rightEyeOffset;
    engine::Vector2 blinkOffset;
    engine::Material* eyesMaterial = nullptr;  // owned by the renderer, which lives as long as this
    EyeExpression defaultLeft;
    EyeExpression defaultRight;
    const EyeExpression* leftEyeExpression = &defaultLeft;
    const EyeExpression* rightEyeExpression = &defaultRight;
    engine::RoutineHandle blinkRoutine;
    bool isBlinking = false;
    bool separateEyes = false;

    std::minstd_rand random;
    std::vector<std::string> reportedMissing;
};

}  // namespace Corvane::Brambleton

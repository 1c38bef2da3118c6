#include "characters/EyesMovement.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/math/Vector4.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {

void EyesMovement::Awake() {
    // Seeded per object so characters do not blink in step, yet a run replays the same way.
    random.seed(Handle().index + 1u);
    eyesMaterial = nullptr;
    if (engine::Renderer* target = renderer.Get()) {
        if (eyesMaterialNumber >= 0 && eyesMaterialNumber < target->MaterialCount()) {
            // Only the eye slot becomes the head's own copy. Asking the renderer for its own
            // materials copies every slot, so the others go back to the materials they held:
            // the head's body slot stays the shared body material, which the bear's colour grade
            // reaches on every part of the figure at once.
            const auto slot = static_cast<std::size_t>(eyesMaterialNumber);
            std::vector<engine::Material*> slots = target->SharedMaterials();
            eyesMaterial = target->GetMaterials()[slot];
            slots[slot] = eyesMaterial;
            target->SetSharedMaterials(slots);
        } else {
            eyesMaterial = target->GetMaterial();
        }
    } else {
        engine::Log::Warning(
            "EyesMovement: no renderer is set, so the eyes do not move; set 'renderer' to the head's "
            "renderer",
            this);
    }
    const engine::Transform* bone = targetBone.Get();
    boneStartingPos = bone != nullptr ? bone->LocalPosition() : engine::Vector3();
}

void EyesMovement::Update() {
    leftEyeOffset = CalculateEyeOffset(Current(leftEyeExpression));
    rightEyeOffset = separateEyes ? CalculateEyeOffset(Current(rightEyeExpression)) : leftEyeOffset;
    if (eyesMaterial == nullptr || !renderer) return;
    // Property names are interned once for the process; looking them up takes the shader
    // registry's lock, which a hundred characters would take twice a frame each.
    static const int left = engine::Shader::PropertyToID(LeftEyeOffsetShaderName);
    static const int right = engine::Shader::PropertyToID(RightEyeOffsetShaderName);
    eyesMaterial->SetVector(left, engine::Vector4(leftEyeOffset.x, leftEyeOffset.y, 0, 0));
    eyesMaterial->SetVector(right, engine::Vector4(rightEyeOffset.x, rightEyeOffset.y, 0, 0));
}

const EyeExpression* EyesMovement::Current(const EyeExpression* expression) const {
    if (expression == &defaultLeft || expression == &defaultRight) return expression;
    return expressionsOffsets ? expression : nullptr;
}

const EyeExpression* EyesMovement::Lookup(const std::string& id) {
    const EyesExpressionFile* file = expressionsOffsets.Get();
    const EyeExpression* found = file != nullptr ? file->Find(id) : nullptr;
    if (found == nullptr &&
        std::find(reportedMissing.begin(), reportedMissing.end(), id) == reportedMissing.end()) {
        reportedMissing.push_back(id);
        engine::Log::Warning(
            "EyesMovement: no eye expression named '" + id + "' in " +
                (file != nullptr ? file->Path() : std::string("(no expressions file)")) +
                "; the eye follows the bone alone. Use a name of the character's expressions file",
            this);
    }
    return found;
}

engine::Vector2 EyesMovement::CalculateEyeOffset(const EyeExpression* expression) const {
    if (isBlinking) return blinkOffset;
    float mx = 0;
    float my = 0;
    if (const engine::Transform* bone = targetBone.Get()) {
        const engine::Vector3 local = bone->LocalPosition();
        const engine::Vector3 scale = bone->LossyScale();
        mx = -((local.z - boneStartingPos.z) * scale.z);
        my = (local.y - boneStartingPos.y) * scale.y;
    }
    mx = std::clamp(mx * scaleReducer.x, -maxOffsetX, maxOffsetX);
    my = std::clamp(my * scaleReducer.y, -maxOffsetY, maxOffsetY);
    if (reverseX) mx = -mx;
    if (reverseY) my = -my;
    if (expression == nullptr) return {mx, my};
    if (!expression->enableMovement) return expression->offset;
    return {expression->offset.x + mx, expression->offset.y + my};
}

void EyesMovement::SetExpression(const std::string& id) {
    StopBlinking();
    const EyeExpression* expression = Lookup(id);
    leftEyeExpression = expression;
    rightEyeExpression = expression;
    if (expression != nullptr && expressionsOffsets->CanBlink(id)) {
        blinkOffset = expressionsOffsets->EyeExpressionOffset(expression->blinkAnimationID);
        blinkRoutine = StartRoutine(Blink());
    }
    separateEyes = false;
}

void EyesMovement::SetLeftEyeExpression(const std::string& id) {
    StopBlinking();
    leftEyeExpression = Lookup(id);
    separateEyes = leftEyeExpression != rightEyeExpression;
}

void EyesMovement::SetRightEyeExpression(const std::string& id) {
    StopBlinking();
    rightEyeExpression = Lookup(id);
    separateEyes = leftEyeExpression != rightEyeExpression;
}

void EyesMovement::StopBlinking() {
    StopRoutine(blinkRoutine);
    isBlinking = false;
}

engine::Routine EyesMovement::Blink() {
    // Each wait counts frame deltas from 0 at every end of frame until it reaches its duration
    // (a duration of 0 or less ends at once). The count lives here rather than in a nested
    // routine per wait, which would allocate its frame for every pause and every blink.
    while (true) {
        for (const bool pause : {true, false}) {
            const float low = std::min(minTimeBetweenBlinks, maxTimeBetweenBlinks);
            const float high = std::max(minTimeBetweenBlinks, maxTimeBetweenBlinks);
            const float duration =
                pause ? low + (high - low) * std::uniform_real_distribution<float>(0.0f, 1.0f)(random) : blinkTime;
            for (float counter = 0; counter < duration; counter += engine::Time::DeltaTime())
                co_await engine::EndOfFrame();
            isBlinking = pause;
        }
    }
}

REGISTER_COMPONENT(EyesMovement, "Corvane.Brambleton.EyesMovement") {
    type.Field("renderer", &EyesMovement::renderer)
        .Field("targetBone", &EyesMovement::targetBone)
        .Field("expressionsOffsets", &EyesMovement::expressionsOffsets)
        .Field("eyesMaterialNumber", &EyesMovement::eyesMaterialNumber)
        .Field("scaleReducer", &EyesMovement::scaleReducer)
        .Field("reverseX", &EyesMovement::reverseX)
        .Field("reverseY", &EyesMovement::reverseY)
        .Field("maxOffsetX", &EyesMovement::maxOffsetX)
        .Field("maxOffsetY", &EyesMovement::maxOffsetY)
        .Field("blinkTime", &EyesMovement::blinkTime)
        .Field("minTimeBetweenBlinks", &EyesMovement::minTimeBetweenBlinks)
        .Field("maxTimeBetweenBlinks", &EyesMovement::maxTimeBetweenBlinks)
        .State("leftEyeOffset", &EyesMovement::leftEyeOffset)
        .State("rightEyeOffset", &EyesMovement::rightEyeOffset)
        .State("isBlinking", &EyesMovement::isBlinking)
        .State("separateEyes", &EyesMovement::separateEyes)
        .Operation("SetExpression", &EyesMovement::SetExpression)
        .Operation("SetLeftEyeExpression", &EyesMovement::SetLeftEyeExpression)
        .Operation("SetRightEyeExpression", &EyesMovement::SetRightEyeExpression)
        .Operation("StopBlinking", &EyesMovement::StopBlinking);
}

}  // namespace Corvane::Brambleton

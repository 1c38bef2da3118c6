#pragma once
// Moves, turns and scales the object from one placement (or where it was) to another,
// optionally ending as a child of the target placement.

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "toolkit/tweens/Tween.h"

namespace Corvane::Utilities::Tweens {

class TweenTransform : public Tween {
    REFLECTED_TYPE(TweenTransform);

public:
    // Arms a move from where the object is to `to`.
    static TweenTransform* Begin(engine::SceneObject* go, float duration, engine::Transform* to);
    // Arms a move from `from` (or where the object is, when null) to `to`.
    static TweenTransform* Begin(engine::SceneObject* go, float duration, engine::Transform* from,
                                 engine::Transform* to);

    engine::Ref<engine::Transform> from;
    engine::Ref<engine::Transform> to;
    bool parentWhenFinished = false;

protected:
    void OnUpdate(float eased, bool isFinished) override;

private:
    engine::Transform* mTrans = nullptr;
    engine::Vector3 mPos;
    engine::Quaternion mRot;
    engine::Vector3 mScale;
};

}  // namespace Corvane::Utilities::Tweens

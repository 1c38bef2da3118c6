#pragma once
// Casts one ray a frame along the viewer's line of sight and tells the object it
// hits, by named messages, when the gaze enters it and when it leaves it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class EyesPointer : public engine::Component {
    REFLECTED_TYPE(EyesPointer);

public:
    // The object gazed at now, or null.
    engine::SceneObject* GazedAtObject() const { return gazedAtObject.Get(); }

    void Update() override;
    void OnDisable() override;

private:
    void Exit();

    std::string _onEnterMessage = "OnLookingAt";
    std::string _onExitMessage = "OnStoppedLooking";
    engine::LayerMask _layerMask = engine::LayerMask::Everything();
    float _maxDistance = 10;
    engine::Ref<engine::SceneObject> gazedAtObject;
};

}  // namespace Corvane::Brambleton

#pragma once
// A bush that pops up to an enlarged size and back to the size it was made with.

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class Bush : public engine::Component {
    REFLECTED_TYPE(Bush);

public:
    // Grows the bush to its enlarged scale.
    void UpScale();
    // Returns the bush to the scale it had when it was made.
    void DownScale();

    void Awake() override;

private:
    engine::Vector3 newScale{10, 10, 10};
    engine::Vector3 standardScale;
};

}  // namespace Corvane::Brambleton

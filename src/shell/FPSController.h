#pragma once
// The frame-rate display's label: counts the frames of each second of game time and writes
// the count as "N fps" when the second is over.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Text.h"

namespace Corvane::Utilities {

class FPSController : public engine::Component {
    REFLECTED_TYPE(FPSController);

public:
    // Frames counted so far in the current second.
    std::int32_t FramesRendered() const { return framesRendered; }

protected:
    void Start() override;
    void Update() override;

private:
    // Restarts the count every second of game time and shows the last second's count.
    engine::Routine StartFPSCounter();

    engine::Ref<engine::Text> FPSText;
    std::int32_t framesRendered = 0;
};

}  // namespace Corvane::Utilities

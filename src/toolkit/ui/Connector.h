#pragma once
// Draws a UI line between two UI rectangles: the line's rectangle is placed at the first,
// stretched to the second and turned towards it.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Corvane::Utilities::UI {

class Connector : public engine::Component {
    REFLECTED_TYPE(Connector);

public:
    // Connects on the next frame (once the layout has settled); a pending connect starts anew.
    void Connect();

    engine::Ref<engine::RectTransform> from;
    engine::Ref<engine::RectTransform> to;

protected:
    void LateUpdate() override;

private:
    engine::Routine ConnectNextFrame();
    void ConnectNow();

    engine::Ref<engine::RectTransform> line;
    bool onLateUpdate = false;
    engine::RoutineHandle connecting;
};

}  // namespace Corvane::Utilities::UI

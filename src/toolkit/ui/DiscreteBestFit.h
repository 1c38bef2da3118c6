#pragma once
// Fits a text into its rectangle by trying font sizes in fixed steps, largest first, and
// breaking lines where words start.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/render/Rect.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

namespace Corvane::Utilities::UI {

class DiscreteBestFit : public engine::Component {
    REFLECTED_TYPE(DiscreteBestFit);

public:
    // The sizes tried: from range.y down to range.x (whole numbers), `step` apart.
    engine::Vector2 Range() const { return range; }
    int Step() const { return step; }
    bool IsFitting() const { return static_cast<bool>(fitRoutine); }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Routine Fit();
    bool Changed() const;

    engine::Ref<engine::Text> text;
    engine::Vector2 range{10, 40};
    int step = 1;
    engine::Ref<engine::Font> lastFont;
    std::string lastText;
    int lastSize = -1;
    engine::Rect lastRect;
    engine::RoutineHandle fitRoutine;
};

}  // namespace Corvane::Utilities::UI

#pragma once
// Shows a value as the fill of a ring image, empty at Min and full at Max. Authored hooks
// set the value and bounds; the ring fades as a world panel through the WorldFadingUi on
// the same object.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Image;
}

namespace Corvane::Brambleton {

class WorldFadingUi;

class CircleProgress : public engine::Component {
    REFLECTED_TYPE(CircleProgress);

public:
    float Min() const { return _min; }
    void SetMin(float value);
    float Max() const { return _max; }
    void SetMax(float value);
    // The stored value clamped to [Min, Max].
    float Value() const;
    // Stores the value as given (unclamped) and refreshes the ring.
    void SetValue(float value);
    // The ring's fader on the same object, looked up once.
    WorldFadingUi* Fading();

    void Awake() override;

private:
    void Refresh();

    engine::Ref<engine::Image> _progressImage;
    float _min = 0;
    float _max = 0;
    float _currentValue = 0;
    engine::Ref<WorldFadingUi> _fadingUi;
};

}  // namespace Corvane::Brambleton

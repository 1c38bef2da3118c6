/*
 * Turns a stored value and two bounds into the fill amount of an image. Each setter writes its own
 * field and then has Refresh work out the fraction from all three, so they may be set in any
 * order.
 */
#include "gaze/CircleProgress.h"

#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Image.h"
#include "story/WorldFadingUi.h"

namespace Corvane::Brambleton {

namespace {
float ClampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void CircleProgress::Awake() {
    const engine::Image* image = _progressImage.Get();
    if (image == nullptr || image->GetImageType() != engine::ImageType::Filled) {
        // A missing image is reported here too; nothing is switched off, and Refresh simply
        // returns when there is no image.
        engine::Log::Warning("The image is not set as filled, thus the CircleProgress component won't work as expected.");
    }
}

void CircleProgress::SetMin(float value) {
    _min = value;
    Refresh();
}

void CircleProgress::SetMax(float value) {
    _max = value;
    Refresh();
}

float CircleProgress::Value() const { return ClampTo(_currentValue, _min, _max); }

void CircleProgress::SetValue(float value) {
    // Kept raw so that a later bound can bring it back: 8 reads as 5 while Max is 5, and as 8 once
    // Max is 10.
    _currentValue = value;
    Refresh();
}

WorldFadingUi* CircleProgress::Fading() {
    // An absent result is not remembered as final; the next call searches again.
    if (_fadingUi.IsAbsent()) _fadingUi = GetComponent<WorldFadingUi>();
    return _fadingUi.Get();
}

void CircleProgress::Refresh() {
    engine::Image* image = _progressImage.Get();
    if (image == nullptr) return;
    // Before both bounds are set (or with equal bounds) there is no range to fill: an empty ring.
    const float range = _max - _min;
    // Min 2, Max 10 and value 4 give 2 / 8 = 0.25; the clamp keeps the result between 0 and 1.
    image->SetFillAmount(range > 0 ? (ClampTo(_currentValue, _min, _max) - _min) / range : 0.0f);
}

REGISTER_COMPONENT(CircleProgress, "Corvane.Brambleton.CircleProgress") {
    type.Doc("Shows a value between Min and Max as the fill of a ring image.")
        .Field("_progressImage", &CircleProgress::_progressImage)
        .State("_min", &CircleProgress::_min)
        .State("_max", &CircleProgress::_max)
        .State("_currentValue", &CircleProgress::_currentValue)
        .Operation("SetMin", &CircleProgress::SetMin)
        .Operation("SetMax", &CircleProgress::SetMax)
        .Operation("SetValue", &CircleProgress::SetValue);
}

}  // namespace Corvane::Brambleton

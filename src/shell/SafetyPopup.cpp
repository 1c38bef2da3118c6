/*
 * Recognises a two-finger downward swipe by polling the touches once per Update. Recognise keeps a
 * start and a current position for each of the two touch slots, PassesGesture compares them, and
 * TestGesture resets both and raises the hook on success. The test runs when the second slot's
 * touch ends and, unless detectSwipeOnlyOnRelease is set, on moves as well.
 */
#include "shell/SafetyPopup.h"

#include <cmath>
#include <sstream>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {
namespace {

std::string FingerLine(const char* finger, engine::Vector2 current, engine::Vector2 start) {
    std::ostringstream line;
    line << finger << " - StartPos: " << current << " EndPos: " << start;
    return line.str();
}

}  // namespace

void SafetyPopup::Update() {
    if (RecordingSwipes) Recognise();
}

void SafetyPopup::Recognise() {
    // Exactly two touches are needed: with one or three on the screen nothing is recorded and no
    // test runs.
    if (engine::Input::TouchCount() != 2) return;
    for (int k = 0; k < 2; ++k) {
        const engine::Touch touch = engine::Input::GetTouch(k);
        // Three separate tests, as a recognised gesture in the first finger's turn resets both.
        if (touch.phase == engine::TouchPhase::Began) {
            if (k == 1) engine::Log::Info("BEGIN", this);
            // Start and current position are set equal, so the distance begins at 0 and nothing
            // left from an earlier swipe counts.
            fingerDownPosition[k] = touch.position;
            fingerUpPosition[k] = touch.position;
        }
        if (touch.phase == engine::TouchPhase::Moved && !detectSwipeOnlyOnRelease) {
            fingerDownPosition[k] = touch.position;
            TestGesture();
        }
        if (touch.phase == engine::TouchPhase::Ended) {
            // Slot 0 is handled earlier in the loop, so when both touches end in the same frame
            // its last position is already stored by the time slot 1 runs the test.
            fingerDownPosition[k] = touch.position;
            if (k == 1) {
                engine::Log::Info("END", this);
                engine::Log::Info(FingerLine("Dito1", fingerDownPosition[0], fingerUpPosition[0]), this);
                engine::Log::Info(FingerLine("Dito2", fingerDownPosition[1], fingerUpPosition[1]), this);
                TestGesture();
            }
        }
    }
}

bool SafetyPopup::PassesGesture() const {
    for (int k = 0; k < 2; ++k) {
        const float dy = std::abs(fingerDownPosition[k].y - fingerUpPosition[k].y);
        const float dx = std::abs(fingerDownPosition[k].x - fingerUpPosition[k].x);
        // With the threshold at 17.5, a finger going from (100, 400) to (110, 360) has dy 40 and
        // dx 10 and passes; ending at (150, 360) makes dx 50 and fails. Equal values fail too, as
        // both comparisons are strict.
        if (!(dy > verticalThreshold) || !(dy > dx)) return false;
        // Screen y grows upward, so a downward swipe gives a negative difference: 360 - 400 = -40.
        if (!(fingerDownPosition[k].y - fingerUpPosition[k].y < 0)) return false;
    }
    return true;
}

void SafetyPopup::TestGesture() {
    if (!PassesGesture()) return;
    engine::Log::Info("AE", this);
    // Zeroed starts mean the same touches can never pass again: nothing lies below y = 0.
    fingerDownPosition.assign(2, engine::Vector2::Zero);
    fingerUpPosition.assign(2, engine::Vector2::Zero);
    // Raised last, so listeners run when the swipe has already been reset.
    onDoubleFingerSwipeDown.Invoke();
}

REGISTER_COMPONENT(SafetyPopup, "Corvane.Brambleton.SafetyPopup") {
    type.Doc("A gate passed only by two fingers swiped downward together; raises its hook when they are.")
        .Field("detectSwipeOnlyOnRelease", &SafetyPopup::detectSwipeOnlyOnRelease)
        .Field("verticalThreshold", &SafetyPopup::verticalThreshold)
        .Field("onDoubleFingerSwipeDown", &SafetyPopup::onDoubleFingerSwipeDown)
        .State("fingerDownPosition", &SafetyPopup::fingerDownPosition)
        .State("fingerUpPosition", &SafetyPopup::fingerUpPosition)
        .State("RecordingSwipes", &SafetyPopup::RecordingSwipes);
}

}  // namespace Corvane::Brambleton

/*
 * Update counts frames while a routine begun in Start resets the count, waits a second and writes
 * the label. The two share framesRendered, so the count has to be read before the loop comes round
 * and clears it.
 */
#include "shell/FPSController.h"

#include <string>

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

void FPSController::Start() {
    StartRoutine(StartFPSCounter());
}

void FPSController::Update() {
    ++framesRendered;
}

engine::Routine FPSController::StartFPSCounter() {
    while (true) {
        framesRendered = 0;
        co_await engine::Seconds(1.0);
        if (engine::Text* label = FPSText.Get()) label->SetText(std::to_string(framesRendered) + " fps");
    }
}

REGISTER_COMPONENT(FPSController, "Corvane.Utilities.FPSController") {
    type.Doc("Writes the frames of the last second of game time into its label as \"N fps\".")
        .Field("FPSText", &FPSController::FPSText)
        .State("framesRendered", &FPSController::framesRendered);
}

}  // namespace Corvane::Utilities

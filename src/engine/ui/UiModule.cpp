/*
 * Ties the UI to the engine's frame and to headless scenarios. Each frame the module passes input
 * to the current event system and brings canvas layout up to date. Of the two scenario actions,
 * "click" submits straight to an object, while "press" pushes touches into the run's input, which
 * then take the same path as other input. Module and actions are registered by a constant
 * initialised at program start.
 */
#include "engine/ui/UiModule.h"

#include "engine/backends/headless/HeadlessModules.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/input/InputModule.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

void UiModule::OnInput() {
    if (EventSystem* system = EventSystem::Current()) system->ProcessInput();
}

void UiModule::OnRender() {
    Canvas::ForceUpdateCanvases();
}

// Only going into a pause matters: pointers held at that moment are released, so no press stays
// down across it.
void UiModule::OnApplicationPause(bool paused) {
    if (!paused) return;
    if (EventSystem* system = EventSystem::Current()) system->ReleaseAllPointers();
}

namespace {

// Checks only the form of the value, which lets the actions read it as a string. Whether the
// object exists is looked up when the step runs, as it may be created later.
bool CheckTarget(const Json& value, ReadContext& ctx) {
    return value.is_string() && !value.get<std::string>().empty()
               ? true
               : ctx.Fail("expected the id or name of a UI object");
}

// No canvas, position or raycast is involved, so an object that is covered or off screen can still
// be clicked. The trace entry is written only when a handler took the submit.
void PerformClick(ScenarioRun& run, const ScenarioStep& step) {
    const std::string who = step.value.get<std::string>();
    SceneObject* target = ScenarioRun::FindObject(who);
    if (target == nullptr) {
        run.Fail(step, "there is nothing called '" + who + "' to click");
        return;
    }
    if (!target->ActiveInHierarchy()) {
        run.Fail(step, "'" + who + "' is inactive, so it cannot be clicked");
        return;
    }
    BaseEventData data(EventSystem::Current());
    if (!ExecuteEvents::Execute(target, data, &ISubmitHandler::OnSubmit)) {
        run.Fail(step, "'" + who + "' has nothing that takes a click; give it an enabled Button");
        return;
    }
    Trace::Record("ui-click", Json{{"object", who}});
}

void PerformPress(ScenarioRun& run, const ScenarioStep& step) {
    const std::string who = step.value.get<std::string>();
    SceneObject* target = ScenarioRun::FindObject(who);
    if (target == nullptr) {
        run.Fail(step, "there is nothing called '" + who + "' to press");
        return;
    }
    // Without the module nothing would hand the pushed touches to the event system, so the step
    // fails here instead of passing with no effect.
    if (run.GetEngine().GetModule<UiModule>() == nullptr) {
        run.Fail(step, "pressing needs the UI module, which this run does not have");
        return;
    }
    const RectTransform* rect = target->GetComponent<RectTransform>();
    const Canvas* canvas = Canvas::Of(*target);
    if (rect == nullptr || canvas == nullptr) {
        run.Fail(step, "'" + who + "' is not on an enabled canvas (it needs a RectTransform below a Canvas)");
        return;
    }
    // Layout must be current before the centre is read, or changes made since the last render
    // would put the finger in the wrong place.
    Canvas::ForceUpdateCanvases();
    const Camera* camera = canvas->EventCamera();
    // A null camera is accepted in the other render modes; only a world-space canvas cannot be
    // projected without one.
    if (camera == nullptr && canvas->EffectiveRenderMode() == RenderMode::WorldSpace) {
        run.Fail(step, "'" + who +
                           "' is on a world-space canvas with no camera to see it through; tag a camera "
                           "\"MainCamera\" or set the canvas's worldCamera");
        return;
    }
    const Vector3 centre = rect->GetTransform().TransformPoint(Vector3(rect->GetRect().Center()));
    const Vector2 screen = RectTransformUtility::WorldToScreenPoint(camera, centre);
    run.Input().Push(InputEvent::TouchBegin(UiModule::kPressFinger, screen));
    // The screen point is captured by value, so the finger lifts where it went down even if the
    // object moves meanwhile. The run is captured by reference and must outlive the delayed call.
    run.Later(1, [&run, screen] { run.Input().Push(InputEvent::TouchEnd(UiModule::kPressFinger, screen)); });
    Trace::Record("ui-press", Json{{"object", who}, {"position", Json::array({screen.x, screen.y})}});
}

const bool kUiModuleRegistered = [] {
    HeadlessModules::Register(55, "ui", [](Engine& engine, const HeadlessSetup&, std::string&) {
        engine.AddModule<UiModule>();
        return true;
    });
    ScenarioActions::Register({"click", CheckTarget, PerformClick});
    ScenarioActions::Register({"press", CheckTarget, PerformPress});
    return true;
}();

}  // namespace
}  // namespace engine

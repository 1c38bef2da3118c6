/*
 * Lays one rectangle as a bar between two others. Connect does it once, a frame later, through a
 * routine, and LateUpdate does it every frame while its flag is set. Both end in ConnectNow, which
 * derives position, length and angle from the two points in the bar's parent space.
 */
#include "toolkit/ui/Connector.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

void Connector::Connect() {
    if (!from || !to || !line) return;
    // Several calls within a frame thus lead to one placement.
    if (connecting) StopRoutine(connecting);
    connecting = StartRoutine(ConnectNextFrame());
}

engine::Routine Connector::ConnectNextFrame() {
    co_await engine::NextFrame();
    // Cleared once the wait is over, so a later Connect does not stop a finished routine.
    connecting = {};
    ConnectNow();
}

void Connector::LateUpdate() {
    if (onLateUpdate) ConnectNow();
}

void Connector::ConnectNow() {
    engine::RectTransform* start = from.Get();
    engine::RectTransform* end = to.Get();
    engine::RectTransform* bar = line.Get();
    if (start == nullptr || end == nullptr || bar == nullptr) return;
    engine::Transform& t = bar->GetTransform();
    // Measured where the line lives, in its parent's units: on a screen canvas those are the
    // canvas's scaled pixels, on a world canvas its own units however far it is scaled or turned.
    const engine::Transform* parent = t.Parent();
    const auto local = [parent](const engine::Vector3& p) { return parent != nullptr ? parent->InverseTransformPoint(p) : p; };
    const engine::Vector3 a = local(start->GetTransform().Position());
    const engine::Vector3 b = local(end->GetTransform().Position());
    // With the pivot in the middle of the left edge, the bar starts at `a`, stretches away from it
    // and turns about it.
    bar->SetPivot({0, 0.5f});
    t.SetLocalPosition(a);
    bar->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, engine::Vector3::Distance(a, b));
    // From (0, 0) to (30, 40) the length is 50 and the angle about 53 degrees.
    const float degrees = std::atan2(b.y - a.y, b.x - a.x) * engine::kRad2Deg;
    t.SetLocalRotation(engine::Quaternion::Euler(0, 0, degrees));
}

REGISTER_COMPONENT(Connector, "Corvane.Utilities.UI.Connector") {
    type.Doc("Draws a UI line between two UI rectangles.")
        .Field("from", &Connector::from)
        .Field("to", &Connector::to)
        .Field("line", &Connector::line)
        .Field("onLateUpdate", &Connector::onLateUpdate)
        .Operation("Connect", &Connector::Connect);
}

}  // namespace Corvane::Utilities::UI

#include "toolkit/ui/Connector.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

void Connector::Connect() {
    if (!from || !to || !line) return;
    if (connecting) StopRoutine(connecting);
    connecting = StartRoutine(ConnectNextFrame());
}

engine::Routine Connector::ConnectNextFrame() {
    co_await engine::NextFrame();
    connecting = {};
    ConnectNow();
}

void Connector::LateUpdate() {
    if (onLateUpdate) ConnectNow();
}

engine::Canvas* Connector::Canvas() {
    if (canvas.IsAbsent() && line) canvas = line->GetComponentInParent<engine::Canvas>(true);
    return canvas.Get();
}

void Connector::ConnectNow() {
    engine::RectTransform* start = from.Get();
    engine::RectTransform* end = to.Get();
    engine::RectTransform* bar = line.Get();
    if (start == nullptr || end == nullptr || bar == nullptr) return;
    const engine::Vector3 a = start->GetTransform().Position();
    const engine::Vector3 b = end->GetTransform().Position();
    engine::Canvas* c = Canvas();
    const float scale = c != nullptr && c->ScaleFactor() > 0 ? c->ScaleFactor() : 1.0f;
    bar->SetPivot({0, 0.5f});
    bar->GetTransform().SetPosition(a);
    bar->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, engine::Vector3::Distance(a, b) / scale);
    const float degrees = std::atan2(b.y - a.y, b.x - a.x) * engine::kRad2Deg;
    bar->GetTransform().SetRotation(engine::Quaternion::Euler(0, 0, degrees));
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

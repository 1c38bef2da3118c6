/*
 * Builds inactive, drawing-only copies of an object's active renderers and shows them while the
 * gaze rests on it. Start makes the copies and binds the gaze callbacks; a gaze start activates
 * the copies at zero alpha, each further frame raises the alpha with the dwell time, and the end
 * hides them again. The copies are held in outlineGO as references beside their sources, and both
 * are checked for null before use, since either may be gone by then.
 */
#include "gaze/LookTriggeredOutline.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

namespace Corvane::Brambleton {

namespace {

// This object and its active descendants, parents before children.
void CollectActive(engine::SceneObject& object, std::vector<engine::SceneObject*>& out) {
    // An inactive object ends the walk here, so its whole subtree gets no outline.
    if (!object.ActiveInHierarchy()) return;
    out.push_back(&object);
    for (const engine::Transform* child : object.GetTransform().Children())
        CollectActive(child->GetSceneObject(), out);
}

// Leaves the copy only what draws it: its transform, renderers and mesh filter. Colliders (which
// would block the gaze ray) and gaze reactions go with everything else.
void StripToDrawing(engine::SceneObject& copy) {
    // Collected first and destroyed afterwards, because destroying a component changes the list
    // being walked.
    std::vector<engine::Component*> doomed;
    for (const auto& component : copy.Components()) {
        engine::Component* c = component.get();
        if (c == &copy.GetTransform() || dynamic_cast<engine::Renderer*>(c) != nullptr ||
            dynamic_cast<engine::MeshFilter*>(c) != nullptr) {
            continue;
        }
        doomed.push_back(c);
    }
    for (engine::Component* c : doomed)
        engine::DestroyImmediate(c);
}

}  // namespace

void LookTriggeredOutline::Start() {
    CreateOutline();
    OnObjectStartsBeingVisible += engine::Bind(this, &LookTriggeredOutline::FireStartsBeingVisibleEvent);
    OnObjectStillVisible += engine::Bind<float>(this, &LookTriggeredOutline::FireCompletelyVisibleEvent);
    OnObjectStopsBeingVisible += engine::Bind(this, &LookTriggeredOutline::FireDisableEvent);
}

void LookTriggeredOutline::SetCopyColor(engine::Renderer& copy, float alpha) const {
    static const int colorId = engine::Shader::PropertyToID(ShaderColorName);
    // Red, green and blue are read from outlineColor on each call, so a changed colour shows on
    // the next update; its alpha is replaced by the argument.
    engine::Color color = outlineColor;
    color.a = alpha;
    for (int slot = 0; slot < copy.MaterialCount(); ++slot) {
        if (engine::Material* m = copy.SharedMaterialAt(slot)) m->SetColor(colorId, color);
    }
}

void LookTriggeredOutline::CreateOutline() {
    // Without a material copiesMade stays false, so each later ActivateOutline tries again and a
    // material assigned meanwhile is picked up.
    if (copiesMade) return;
    engine::Material* material = outlineMaterial.Get();
    if (material == nullptr) {
        if (!warnedNoMaterial) {
            engine::Log::Warning(
                "LookTriggeredOutline on '" + GetSceneObject().Name() +
                "' has no outlineMaterial, so it shows no outline; its gaze lists still fire.");
            warnedNoMaterial = true;
        }
        return;
    }
    // Set even if no renderer is found below: renderers added or activated later get no copy.
    copiesMade = true;
    // The ceiling of the fade is taken once, here; later changes to outlineColor's alpha do not
    // move it.
    maxOutlineAlpha = outlineColor.a;
    outlineGO.clear();
    std::vector<engine::SceneObject*> sources;
    // The sources are gathered in full before any copy is made, because each copy becomes a child
    // of its source and would alter the child lists during the walk.
    CollectActive(GetSceneObject(), sources);
    for (engine::SceneObject* source : sources) {
        if (source->GetComponent<engine::Renderer>() == nullptr) continue;
        // Made inactive so that nothing but its drawing ever wakes: a copy of a character must not
        // walk, sing or react to the gaze.
        engine::SceneObject* copy =
            engine::World::Current().InstantiateInactive(*source, &source->GetTransform());
        if (copy == nullptr) continue;
        engine::Transform& t = copy->GetTransform();
        // A neutral local pose under the source makes the copy coincide with it, whatever the
        // source's own position, rotation and scale.
        t.SetLocalPosition(engine::Vector3::Zero);
        t.SetLocalRotation(engine::Quaternion::Identity);
        t.SetLocalScale(engine::Vector3::One);
        // The source's children carry their own copies; copied here as well they would draw their
        // own materials over the source.
        while (t.ChildCount() > 0)
            engine::DestroyImmediate(&t.GetChild(0)->GetSceneObject());
        StripToDrawing(*copy);
        // Not null: the source was checked for a renderer above, and StripToDrawing keeps
        // renderers.
        auto* renderer = copy->GetComponent<engine::Renderer>();
        // One entry per slot, so every part of the mesh is drawn with the outline material: three
        // slots give three entries, and a renderer with none still gets one.
        renderer->SetSharedMaterials(std::vector<engine::Material*>(
            static_cast<std::size_t>(std::max(1, renderer->MaterialCount())), material));
        for (engine::Material* own : renderer->GetMaterials()) {
            own->SetColor(ShaderColorName, outlineColor);
            own->SetFloat(ShaderScaleName, scaleFactor);
        }
        renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
        outlineGO.emplace_back(renderer, source);
    }
}

void LookTriggeredOutline::ActivateOutline(bool enabled) {
    if (!copiesMade) CreateOutline();
    // Set even when there are no copies, so the dwell hooks still fire for an object without an
    // outline material.
    isOutLineOn = enabled;
    for (const auto& [renderer, source] : outlineGO) {
        engine::Renderer* copy = renderer.Get();
        if (copy == nullptr) continue;
        copy->GetSceneObject().SetActive(enabled);
        // Alpha goes back to zero on showing and on hiding, so a new gaze never begins with the
        // strength the last one reached.
        SetCopyColor(*copy, 0);
    }
}

void LookTriggeredOutline::OutlineFollow() {
    // With 0.8 s and a ceiling of 1, 0.4 s of gaze gives alpha 0.5. With a ceiling of 0.5 the fade
    // is already complete at 0.4 s, while the completion hooks still wait for 0.8 s. A time of
    // zero or less gives the ceiling at once.
    const float alpha = engine::Clamp(timerToMaxOutline > 0 ? Timer() / timerToMaxOutline : maxOutlineAlpha,
                                      0.0f, maxOutlineAlpha);
    for (const auto& [renderer, source] : outlineGO) {
        engine::Renderer* copy = renderer.Get();
        const engine::SceneObject* from = source.Get();
        if (copy == nullptr || from == nullptr) continue;
        copy->GetSceneObject().GetTransform().SetPosition(from->GetTransform().Position());
        SetCopyColor(*copy, alpha);
    }
}

void LookTriggeredOutline::FireAll(std::vector<LookEvent>& events) {
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i].FireEvent();
}

void LookTriggeredOutline::FireStartsBeingVisibleEvent() {
    if (!isOutlineEnabled) return;
    ActivateOutline(true);
    FireAll(OnOutlineStartsBeingVisible);
}

void LookTriggeredOutline::FireCompletelyVisibleEvent(float gazeTime) {
    // An outline enabled in mid-gaze stays hidden until the next gaze start sets isOutLineOn.
    if (!isOutlineEnabled || !isOutLineOn) return;
    OutlineFollow();
    if (gazeTime >= timerToMaxOutline) FireAll(OnOutlineCompletelyVisible);
}

void LookTriggeredOutline::FireDisableEvent() {
    // Does not ask isOutlineEnabled, so an outline disabled in mid-gaze is still hidden when the
    // gaze leaves.
    ActivateOutline(false);
    FireAll(OnOutlineDisable);
}

REGISTER_COMPONENT(LookTriggeredOutline, "Corvane.Brambleton.LookTriggeredOutline") {
    type.Doc("Outlines its object while looked at, fading the outline in with the gaze time.")
        .Base<LookableObject>()
        .Field("isOutlineEnabled", &LookTriggeredOutline::isOutlineEnabled)
        .Field("outlineColor", &LookTriggeredOutline::outlineColor)
        .Field("outlineMaterial", &LookTriggeredOutline::outlineMaterial)
        .Field("scaleFactor", &LookTriggeredOutline::scaleFactor)
        .Field("timerToMaxOutline", &LookTriggeredOutline::timerToMaxOutline)
        .Field("OnOutlineStartsBeingVisible", &LookTriggeredOutline::OnOutlineStartsBeingVisible)
        .Field("OnOutlineCompletelyVisible", &LookTriggeredOutline::OnOutlineCompletelyVisible)
        .Field("OnOutlineDisable", &LookTriggeredOutline::OnOutlineDisable)
        .State("isOutLineOn", &LookTriggeredOutline::isOutLineOn)
        .Operation("SetOutlineEnabled", &LookTriggeredOutline::SetOutlineEnabled);
}

}  // namespace Corvane::Brambleton

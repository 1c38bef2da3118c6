/*
 * Works out which panel groups govern an object and combines their switches. The three static
 * queries share one walk that starts at the object itself and climbs its Transform parents, so
 * nothing is cached and a change shows in the next query. Enabling, disabling and the switch
 * setters tell the canvas that the layout has changed.
 */
#include "engine/ui/PanelGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

// Calls `visit` for each enabled group that applies to `object`, nearest first.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
    for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
        bool stop = false;
        for (const auto& component : t->GetSceneObject().Components()) {
            const auto* g = ComponentAs<PanelGroup>(component.get());
            // A disabled group is skipped entirely, so its ignore flag cannot end the walk either.
            if (g == nullptr || !g->Enabled()) continue;
            visit(*g);
            stop = stop || g->IgnoreParentGroups();
        }
        // Tested only after the whole object has been visited, so every enabled group on it
        // counts, whatever the component order.
        if (stop) return;
    }
}

}  // namespace

void PanelGroup::SetAlpha(float alpha) {
    alpha_ = Clamp01(alpha);
}

void PanelGroup::SetInteractable(bool interactable) {
    interactable_ = interactable;
    Canvas::NotifyLayoutChanged();
}

void PanelGroup::SetBlocksRaycasts(bool blocks) {
    blocksRaycasts_ = blocks;
    Canvas::NotifyLayoutChanged();
}

void PanelGroup::SetIgnoreParentGroups(bool ignore) {
    ignoreParentGroups_ = ignore;
    Canvas::NotifyLayoutChanged();
}

float PanelGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    // Alphas of 0.5 on the object and 0.5 on its parent give 0.25; if the object's group ignores
    // parent groups, the result stays 0.5.
    ForEachGroup(object, [&](const PanelGroup& g) { alpha *= g.alpha_; });
    return alpha;
}

bool PanelGroup::EffectiveInteractable(const SceneObject& object) {
    bool interactable = true;
    ForEachGroup(object, [&](const PanelGroup& g) { interactable = interactable && g.interactable_; });
    return interactable;
}

bool PanelGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const PanelGroup& g) { blocks = blocks && g.blocksRaycasts_; });
    return blocks;
}

void PanelGroup::OnEnable() {
    Canvas::NotifyLayoutChanged();
}
void PanelGroup::OnDisable() {
    Canvas::NotifyLayoutChanged();
}

REGISTER_COMPONENT(PanelGroup, "PanelGroup") {
    type.Doc("A panel group: alpha, interactable and hit-test switches applied to the whole subtree of its object.");
    type.Field("alpha", &PanelGroup::alpha_)
        .Field("interactable", &PanelGroup::interactable_)
        .Field("blocksRaycasts", &PanelGroup::blocksRaycasts_)
        .Field("ignoreParentGroups", &PanelGroup::ignoreParentGroups_);
}

}  // namespace engine

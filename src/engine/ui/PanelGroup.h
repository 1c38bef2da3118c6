#pragma once
// A panel group: alpha, interactable and hit-test switches applied to the whole subtree of its
// object. The effective values for an object combine every enabled group on it and above it:
// alphas multiply, and the subtree is interactable (and blocks pointer hits) only when every
// group says so. A group with `ignoreParentGroups` stops the walk: groups above it no longer
// count for its subtree.

#include "engine/core/Component.h"
#include "engine/reflection/Registration.h"

namespace engine {

class PanelGroup final : public Component {
    REFLECTED_TYPE(PanelGroup);

public:
    float Alpha() const { return alpha_; }
    // Sets the alpha, limited to 0..1.
    void SetAlpha(float alpha);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool blocks);
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool ignore);

    // The product of the alphas of the groups that apply to `object` (1 when none do).
    static float EffectiveAlpha(const SceneObject& object);
    // Whether every group that applies to `object` is interactable.
    static bool EffectiveInteractable(const SceneObject& object);
    // Whether every group that applies to `object` blocks raycasts.
    static bool EffectiveBlocksRaycasts(const SceneObject& object);

    void OnEnable() override;
    void OnDisable() override;

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine

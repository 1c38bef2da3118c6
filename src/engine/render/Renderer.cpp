/*
 * Manages a renderer's material slots, its world box and its place in the list of enabled
 * renderers. Slots hold references, while instances_ owns the copies made for this object; a copy
 * is added there on first access or on waking and is not removed when its slot changes. The render
 * step walks the enabled list and sets the visibility flag.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/EnabledComponents.h"
#include "engine/core/Transform.h"

namespace engine {

Material* Renderer::SharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front().Get();
}

void Renderer::SetSharedMaterial(Material* material) {
    if (materials_.empty()) {
        materials_.emplace_back(material);
    } else {
        materials_.front() = material;
    }
}

std::vector<Material*> Renderer::SharedMaterials() const {
    std::vector<Material*> out;
    out.reserve(materials_.size());
    for (const auto& m : materials_)
        out.push_back(m.Get());
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& materials) {
    // The slot count becomes the list's length, so an empty list leaves no slots; copies already
    // in instances_ stay alive.
    materials_.assign(materials.begin(), materials.end());
}

bool Renderer::Owns(const Material* material) const {
    return std::any_of(instances_.begin(), instances_.end(),
                       [&](const auto& m) { return m.get() == material; });
}

// Needs a valid slot index. Copying is per slot: if slots 0 and 1 both hold the same shared
// material, GetMaterials makes two copies, and a second call returns those same two.
Material* Renderer::OwnCopy(std::size_t slot) {
    Material* current = materials_[slot].Get();
    if (current == nullptr || Owns(current)) return current;
    std::unique_ptr<Material> copy = current->Clone();
    copy->isInstance_ = true;
    Material* raw = copy.get();
    instances_.push_back(std::move(copy));
    materials_[slot] = raw;
    return raw;
}

Material* Renderer::GetMaterial() {
    return materials_.empty() ? nullptr : OwnCopy(0);
}

std::vector<Material*> Renderer::GetMaterials() {
    std::vector<Material*> out;
    out.reserve(materials_.size());
    for (std::size_t i = 0; i < materials_.size(); ++i)
        out.push_back(OwnCopy(i));
    return out;
}

Bounds Renderer::WorldBounds() const {
    return LocalBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

const std::vector<Ref<Renderer>>& Renderer::AllEnabled() { return EnabledComponents<Renderer>::All(); }

void Renderer::Awake() {
    // A copied object arrives holding the original's own copies; it takes copies of its own, so
    // it does not lose its materials when the original goes.
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        Material* m = materials_[i].Get();
        // Only copies owned by another renderer are replaced; plain shared materials stay shared,
        // and this renderer's own copies are left alone if Awake runs again.
        if (m != nullptr && m->IsInstance() && !Owns(m)) {
            std::unique_ptr<Material> copy = m->Clone();
            copy->isInstance_ = true;
            copy->SetPath(m->Path());
            // Must come before the move below, which empties `copy`.
            materials_[i] = copy.get();
            instances_.push_back(std::move(copy));
        }
    }
}

void Renderer::OnEnable() {
    EnabledComponents<Renderer>::Add(*this);
}

void Renderer::OnDisable() {
    EnabledComponents<Renderer>::Remove(*this);
    // The render step resets the flag only on enabled renderers, so a disabled one would otherwise
    // keep reporting itself visible.
    isVisible_ = false;
}

REGISTER_ENUM(ShadowCastingMode, "ShadowCastingMode") {
    type.Value("Off", ShadowCastingMode::Off)
        .Value("On", ShadowCastingMode::On)
        .Value("TwoSided", ShadowCastingMode::TwoSided)
        .Value("ShadowsOnly", ShadowCastingMode::ShadowsOnly);
}

REGISTER_COMPONENT(Renderer, "Renderer") {
    type.Doc("What draws an object: the base of mesh and sprite renderers.");
    type.Field("materials", &Renderer::materials_)
        .Field("shadowCastingMode", &Renderer::shadowCastingMode_)
        .Field("receiveShadows", &Renderer::receiveShadows_)
        .Field("sortingOrder", &Renderer::sortingOrder_);
}

}  // namespace engine

#pragma once
// What draws an object: the base of mesh and sprite renderers. A renderer holds one material
// per slot ("materials" in content, a list of material paths).
//
// Shared versus own materials: SharedMaterial(s) are the materials as assigned, possibly used
// by many objects; changing one changes them all. GetMaterial(s) returns this object's own
// copies, made the first time they are asked for and owned by the renderer from then on, so
// changes reach this object alone. Assigning materials (SetMaterial(s), SetSharedMaterial(s))
// puts the given materials in the slots as they are; a later GetMaterial copies them again.
// Copies live as long as the renderer, even after another material replaced them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

enum class ShadowCastingMode : std::uint8_t { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
    REFLECTED_TYPE(Renderer);

public:
    // The material in slot 0 as assigned; null when there is none.
    Material* SharedMaterial() const;
    // Puts a material in slot 0 (making the slot when there are none).
    void SetSharedMaterial(Material* material);
    // Every slot's material as assigned (absent ones as null).
    std::vector<Material*> SharedMaterials() const;
    void SetSharedMaterials(const std::vector<Material*>& materials);

    // This object's own copy of slot 0's material, made on first access; null when the slot is empty.
    Material* GetMaterial();
    // Puts a material in slot 0 as it is, like SetSharedMaterial.
    void SetMaterial(Material* material) { SetSharedMaterial(material); }
    // This object's own copies of every slot (empty slots stay null).
    std::vector<Material*> GetMaterials();
    void SetMaterials(const std::vector<Material*>& materials) { SetSharedMaterials(materials); }
    int MaterialCount() const { return static_cast<int>(materials_.size()); }
    // The material in one slot as assigned, without copying the list; null when empty or out of range.
    Material* SharedMaterialAt(int slot) const {
        return slot >= 0 && slot < MaterialCount() ? materials_[static_cast<std::size_t>(slot)].Get() : nullptr;
    }

    ShadowCastingMode GetShadowCastingMode() const { return shadowCastingMode_; }
    void SetShadowCastingMode(ShadowCastingMode mode) { shadowCastingMode_ = mode; }
    bool ReceiveShadows() const { return receiveShadows_; }
    void SetReceiveShadows(bool receive) { receiveShadows_ = receive; }
    // Draw order within a sorting layer; higher draws later (on top).
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    // The object's box in its own space.
    virtual Bounds LocalBounds() const = 0;
    // The box around the object in world space.
    Bounds WorldBounds() const;
    // Whether some camera's culling volume held it when the last frame rendered.
    bool IsVisible() const { return isVisible_; }

    // Enabled renderers on active objects, in the order they were enabled.
    static const std::vector<Ref<Renderer>>& AllEnabled();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderModule;
    // Whether `material` is one of this renderer's own copies.
    bool Owns(const Material* material) const;
    Material* OwnCopy(std::size_t slot);

    std::vector<Ref<Material>> materials_;
    ShadowCastingMode shadowCastingMode_ = ShadowCastingMode::On;
    bool receiveShadows_ = true;
    int sortingOrder_ = 0;
    std::vector<std::unique_ptr<Material>> instances_;
    bool isVisible_ = false;
};

}  // namespace engine

#pragma once
// A set of the 32 object layers, as a bit mask.

#include <cstdint>

namespace engine {

struct LayerMask {
    std::uint32_t value = 0;

    // Whether `layer` (0..31) is in the set.
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer & 1u) != 0; }
    static LayerMask Everything() { return LayerMask{0xFFFFFFFFu}; }
    static LayerMask Of(int layer) { return LayerMask{layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
    friend bool operator==(LayerMask, LayerMask) = default;
};

}  // namespace engine

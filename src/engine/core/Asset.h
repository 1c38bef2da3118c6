#pragma once
// Shared authored data that is not attached to a scene object: audio clips, text
// tables, object templates, data assets. The resource store owns loaded assets;
// components refer to them with Ref<T> like to any other object.

#include <string>

#include "engine/core/Object.h"

namespace engine {

class TypeInfo;
namespace detail {
template <class T>
struct Registrar;
}  // namespace detail

class Asset : public Object {
public:
    // The resource path it was loaded from ("Audio/Menu_Italian"), or a name given in code.
    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    std::string DisplayName() const override { return path_; }

protected:
    Asset() = default;

private:
    std::string path_;
};

// An authored data object read from a ".asset.json" file through the type registry.
class DataAsset : public Asset {
public:
    // Its registered type, set when it is created from the registry.
    const TypeInfo* Type() const { return type_; }

private:
    friend class TypeInfo;
    template <class T>
    friend class TypeBuilder;
    template <class T>
    friend struct detail::Registrar;
    const TypeInfo* type_ = nullptr;
};

}  // namespace engine

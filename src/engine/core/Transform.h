#pragma once
// Placement of a scene object: local position, rotation and scale relative to its
// parent, and the hierarchy itself. World values are derived on demand.

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

enum class Space { Self, World };

class Transform final : public Component {
    REFLECTED_TYPE(Transform);

public:
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { localRotation_ = Quaternion::Euler(e); }

    // World position.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    // World rotation.
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    // World scale as the product of the scales up the hierarchy (exact without skew).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward; }
    Vector3 Right() const { return Rotation() * Vector3::Right; }
    Vector3 Up() const { return Rotation() * Vector3::Up; }
    // Turns the object so its forward axis points along `forward`.
    void SetForward(const Vector3& forward);

    // A point from local to world space.
    Vector3 TransformPoint(const Vector3& p) const;
    // A point from world to local space.
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // A direction from local to world space (rotation only).
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;
    // A vector from local to world space (rotation and scale).
    Vector3 TransformVector(const Vector3& v) const;
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    // Rotates by Euler angles (degrees) about its own axes or the world's.
    void Rotate(const Vector3& eulerAngles, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    // Rotates about a world axis through a world point, moving the object too.
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    // Turns the forward axis toward a world point, keeping `up` as the up direction.
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::Up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::Up);
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);

    Transform* Parent() const { return parent_; }
    // Re-parents (null: to the root of its scene). With `worldPositionStays` the world
    // placement is kept, otherwise the local values are. Refused with an error when the
    // new parent is this transform or below it.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    const std::vector<Transform*>& Children() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // The child at `index`; null when out of range.
    Transform* GetChild(int index) const;
    // A direct child by name, or a descendant by a path such as "Arm/Hand"; null when missing.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // Whether this transform is `parent` or lies below it.
    bool IsChildOf(const Transform& parent) const;

private:
    friend class World;
    Vector3 localPosition_ = Vector3::Zero;
    Quaternion localRotation_ = Quaternion::Identity;
    Vector3 localScale_ = Vector3::One;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine

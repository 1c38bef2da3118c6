/*
 * Derives world placement from local position, rotation and scale by following parent_ up to the
 * root, and converts world values given to the setters back into the parent's space. Nothing is
 * cached, so a change to an ancestor shows at the next query, which pays for a walk up the chain.
 * SetParent and SetSiblingIndex edit the children_ lists; SetParent then has the World recompute
 * active states.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace engine {
namespace {

// A divisor of zero gives 0 instead of infinity or NaN, so an object flattened on one axis still
// gets finite local values: (6, 5, 3) over a scale of (2, 0, 1) becomes (3, 0, 3).
float SafeDivide(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

Vector3 SafeDivide(const Vector3& a, const Vector3& b) {
    return Vector3(SafeDivide(a.x, b.x), SafeDivide(a.y, b.y), SafeDivide(a.z, b.z));
}

}  // namespace

Vector3 Transform::Position() const { return parent_ != nullptr ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::Rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_) q = t->localRotation_ * q;
    return q;
}

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = parent_ != nullptr ? Quaternion::Inverse(parent_->Rotation()) * q : q;
}

Vector3 Transform::LossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_) s = Vector3::Scale(t->localScale_, s);
    return s;
}

void Transform::SetForward(const Vector3& forward) { SetRotation(Quaternion::LookRotation(forward, Vector3::Up)); }

Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 r = p;
    // Each level scales, then rotates, then translates. Without rotation, a point at x = 3 under
    // scale 2 and position 1 becomes 7, and a parent at x = 10 with scale 1 makes it 17.
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        r = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, r);
    }
    return r;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // The recursion undoes the root first and this transform last, the reverse of TransformPoint.
    // On an axis with zero scale the coordinate is lost and comes back as 0.
    const Vector3 inParent = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(Rotation()) * d; }

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 r = v;
    for (const Transform* t = this; t != nullptr; t = t->parent_) r = t->localRotation_ * Vector3::Scale(t->localScale_, r);
    return r;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ != nullptr ? parent_->LocalToWorldMatrix() * local : local;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

void Transform::Rotate(const Vector3& eulerAngles, Space relativeTo) {
    const Quaternion q = Quaternion::Euler(eulerAngles);
    // Multiplying on the right turns about the object's own axes; multiplying the world rotation
    // on the left turns about the world's.
    if (relativeTo == Space::Self) {
        localRotation_ = localRotation_ * q;
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) {
        localRotation_ = localRotation_ * Quaternion::AngleAxis(angle, axis);
    } else {
        SetRotation(Quaternion::AngleAxis(angle, axis) * Rotation());
    }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    const Vector3 direction = worldPosition - Position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
    if (direction.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform& target, const Vector3& worldUp) { LookAt(target.Position(), worldUp); }

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    // TransformDirection leaves scale out, so a Self translation of length 2 moves the object 2
    // world units however it is scaled.
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Log::Error("'" + Name() + "' cannot become a child of itself or of one of its children; pick a parent outside its subtree",
                   this);
        return;
    }
    // World values have to be read through the old chain, before parent_ changes.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    Scene* scene = GetSceneObject().GetScene();
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
    } else {
        GetSceneObject().scene_ = scene;  // a detached child stays in the scene it was in
    }
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        // Dividing by the new parent's world scale keeps the product the same: a world scale of 6
        // under a parent of 2 gives a local 3.
        localScale_ = parent_ != nullptr ? SafeDivide(scale, parent_->LossyScale()) : scale;
    }
    // The old and new parents may differ in active state, so the flags are recomputed; outside a
    // build this can run OnEnable or OnDisable before SetParent returns.
    World::Current().RefreshActive(GetSceneObject());
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    // Siblings may share a name: for "Arm/Hand", when the first "Arm" has no "Hand" the loop goes
    // on to the next "Arm".
    for (Transform* child : children_) {
        if (child->Name() != head) continue;
        if (slash == std::string_view::npos) return child;
        if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The upper limit is the count after removal. Moving A in [A, B, C] to a huge index leaves [B,
    // C], clamps to 2 and gives [B, C, A].
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(siblings.size())));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), this);
}

bool Transform::IsChildOf(const Transform& parent) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &parent) return true;
    }
    return false;
}

REGISTER_COMPONENT(Transform, "Transform") {
    type.Doc("Placement of a scene object: local position, rotation and scale relative to its parent, and the hierarchy itself.");
    type.Field("localPosition", &Transform::localPosition_)
        .Field("localRotation", &Transform::localRotation_)
        .Field("localScale", &Transform::localScale_);
}

}  // namespace engine

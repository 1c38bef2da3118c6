/*
 * Splits member names from the right, since only the last separators are unambiguous, and finds
 * the instance that a member belongs to.
 */
#include "engine/reflection/MemberPath.h"

#include "engine/core/SceneObject.h"
#include "engine/reflection/TypeInfo.h"

namespace engine {

std::optional<MemberPath> ParseMemberPath(std::string_view text, bool withObject) {
    MemberPath path;
    if (withObject) {
        // The object may be a path of objects; the type and member never hold a slash.
        const auto slash = text.rfind('/');
        // "Sign/Label/A.B.Fade" splits into "Sign/Label", "A.B" and "Fade"; an empty object, type
        // or member is refused.
        if (slash == std::string_view::npos || slash == 0) return std::nullopt;
        path.object = std::string(text.substr(0, slash));
        text.remove_prefix(slash + 1);
    }
    const auto dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) return std::nullopt;
    path.type = std::string(text.substr(0, dot));
    path.member = std::string(text.substr(dot + 1));
    return path;
}

// The kind decides first, because a scene object is not among its own components.
Object* MemberOwner(SceneObject& object, const TypeInfo& type) {
    return type.Kind() == TypeKind::Object ? static_cast<Object*>(&object) : object.GetComponent(type);
}

}  // namespace engine

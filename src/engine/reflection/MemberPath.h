#pragma once
// Names of a type's members as content and scenarios write them: "Type.Member", or
// "object/Type.Member" when they also name the object that carries it. Type names hold
// dots of their own ("Corvane.Brambleton.Storyteller.FadeToNextScene"), so the member is
// what follows the last dot; object ids hold no slash.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Object;
class SceneObject;
class TypeInfo;

struct MemberPath {
    std::string object;  // empty when the text names no object
    std::string type;
    std::string member;
};

// Splits "object/Type.Member" (`withObject`; the object may be a path "Sign/Label") or
// "Type.Member"; nothing when a part is missing.
std::optional<MemberPath> ParseMemberPath(std::string_view text, bool withObject);

// What a member of `type` on `object` belongs to: the object itself for scene-object
// operations, else its first component of that type; null when it has none.
Object* MemberOwner(SceneObject& object, const TypeInfo& type);

}  // namespace engine

/*
 * Registers the string-to-object dictionary as a record that stores just its two parallel lists;
 * the live map reaches them through the callbacks run around reading and writing.
 */
#include "toolkit/collections/SDictionary.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Collections {

REGISTER_RECORD(SDictionaryStringSceneObject, "Corvane.Utilities.Collections.SDictionaryStringSceneObject") {
    type.Doc("Names to scene objects, stored as a list of keys and a list of objects of the same length.")
        .Field("serializedKeys", &SDictionaryStringSceneObject::serializedKeys)
        .Field("serializedValues", &SDictionaryStringSceneObject::serializedValues);
}

}  // namespace Corvane::Utilities::Collections

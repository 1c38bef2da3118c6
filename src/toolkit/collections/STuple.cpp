/*
 * Registers the integer pair as a record whose stored fields are the members behind Item1 and
 * Item2.
 */
#include "toolkit/collections/STuple.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Collections {

REGISTER_RECORD(STupleIntInt, "Corvane.Utilities.Collections.STupleIntInt") {
    type.Doc("A pair of integers.").Field("item1", &STupleIntInt::item1).Field("item2", &STupleIntInt::item2);
}

}  // namespace Corvane::Utilities::Collections

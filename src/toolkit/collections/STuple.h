#pragma once
// A pair that content can store; the concrete type keeps the two items as its fields.

#include <cstdint>

#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::Collections {

template <class T1, class T2>
class STuple {
public:
    virtual ~STuple() = default;
    T1 Item1() const { return const_cast<STuple*>(this)->SerializedItem1(); }
    void SetItem1(T1 value) { SerializedItem1() = value; }
    T2 Item2() const { return const_cast<STuple*>(this)->SerializedItem2(); }
    void SetItem2(T2 value) { SerializedItem2() = value; }

protected:
    virtual T1& SerializedItem1() = 0;
    virtual T2& SerializedItem2() = 0;
};

// Two integers.
class STupleIntInt : public STuple<std::int32_t, std::int32_t> {
    REFLECTED_TYPE(STupleIntInt);

protected:
    std::int32_t& SerializedItem1() override { return item1; }
    std::int32_t& SerializedItem2() override { return item2; }

private:
    std::int32_t item1 = 0;
    std::int32_t item2 = 0;
};

}  // namespace Corvane::Utilities::Collections

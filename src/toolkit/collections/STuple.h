/*
 * Routes a pair's public getters and setters through virtual accessors, so the base holds no data
 * and the derived type owns both items as members that reflection can register.
 */
#pragma once
// A pair that content can store; the concrete type keeps the two items as its fields.

#include <cstdint>
#include <utility>

#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::Collections {

template <class T1, class T2>
class STuple {
public:
    virtual ~STuple() = default;
    const T1& Item1() const { return SerializedItem1(); }
    void SetItem1(T1 value) { SerializedItem1() = std::move(value); }
    const T2& Item2() const { return SerializedItem2(); }
    void SetItem2(T2 value) { SerializedItem2() = std::move(value); }

protected:
    // Setters write through the mutable overload, while the const getters can call only the const
    // one, so both must return the same member.
    virtual T1& SerializedItem1() = 0;
    virtual const T1& SerializedItem1() const = 0;
    virtual T2& SerializedItem2() = 0;
    virtual const T2& SerializedItem2() const = 0;
};

// Two integers.
class STupleIntInt : public STuple<std::int32_t, std::int32_t> {
    REFLECTED_TYPE(STupleIntInt);

protected:
    std::int32_t& SerializedItem1() override { return item1; }
    const std::int32_t& SerializedItem1() const override { return item1; }
    std::int32_t& SerializedItem2() override { return item2; }
    const std::int32_t& SerializedItem2() const override { return item2; }

private:
    // A new pair reads as (0, 0) until set.
    std::int32_t item1 = 0;
    std::int32_t item2 = 0;
};

}  // namespace Corvane::Utilities::Collections

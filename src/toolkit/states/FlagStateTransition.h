#pragma once
// A transition whose condition is a flag that authored hooks or code set.

#include "toolkit/states/StateTransition.h"

namespace Corvane::Utilities::States {

class FlagStateTransition : public StateTransition {
    REFLECTED_TYPE(FlagStateTransition);

public:
    bool Flag() const { return flag; }
    void SetFlag(bool value) { flag = value; }
    bool IsTransitionConditionMet() override { return flag; }

private:
    bool flag = false;
};

}  // namespace Corvane::Utilities::States

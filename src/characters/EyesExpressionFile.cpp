/*
 * Looks up eye expressions by name in a list and answers what a caller needs to show or blink
 * them. Every query goes through the const Find, a linear search, so they all agree on which
 * record a name means. Blinking links one record to another by name, and both must be in the list.
 */
#include "characters/EyesExpressionFile.h"

#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

const EyeExpression* EyesExpressionFile::Find(std::string_view id) const {
    for (const EyeExpression& expression : eyesExpressions) {
        if (expression.expressionID == id) return &expression;
    }
    return nullptr;
}

EyeExpression* EyesExpressionFile::Find(std::string_view id) {
    // The cast to const selects the other overload; without it this method would call itself
    // forever. Dropping const from the result is valid because this object is not const here.
    return const_cast<EyeExpression*>(static_cast<const EyesExpressionFile*>(this)->Find(id));
}

engine::Vector2 EyesExpressionFile::EyeExpressionOffset(const std::string& id) const {
    if (const EyeExpression* expression = Find(id)) return expression->offset;
    engine::Log::Error("EyesExpressionFile: no expression named '" + id + "'; add it to " + Path() +
                           " or ask for one of its names",
                       this);
    // A record may hold (0, 0) too, so the logged error is what tells a missing name apart.
    return {};
}

bool EyesExpressionFile::CanBlink(const std::string& id) const {
    const EyeExpression* expression = Find(id);
    if (expression == nullptr || !expression->blinkEnabled) return false;
    // A blink name that matches no record counts as unable to blink.
    return Find(expression->blinkAnimationID) != nullptr;
}

std::string EyesExpressionFile::BlinkAnimation(const std::string& id) const {
    // CanBlink is true only if Find(id) succeeded, so the second lookup needs no null test.
    return CanBlink(id) ? Find(id)->blinkAnimationID : std::string();
}

REGISTER_RECORD(EyeExpression, "Corvane.Brambleton.EyeExpression") {
    type.Field("expressionID", &EyeExpression::expressionID)
        .Field("offset", &EyeExpression::offset)
        .Field("enableMovement", &EyeExpression::enableMovement)
        .Field("blinkEnabled", &EyeExpression::blinkEnabled)
        .Field("blinkAnimationID", &EyeExpression::blinkAnimationID);
}

REGISTER_DATA_ASSET(EyesExpressionFile, "Corvane.Brambleton.EyesExpressionFile") {
    type.Field("eyesExpressions", &EyesExpressionFile::eyesExpressions);
}

}  // namespace Corvane::Brambleton

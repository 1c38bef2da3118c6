#pragma once
// A character's eye expressions: each one a named offset into the eye atlas, whether the
// eyes may follow the rig's eye bone while it shows, and which expression is its blink pose.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Vector2.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class EyeExpression {
    REFLECTED_TYPE(EyeExpression);

public:
    const std::string& ExpressionID() const { return expressionID; }
    void SetExpressionID(std::string id) { expressionID = std::move(id); }
    engine::Vector2 Offset() const { return offset; }
    void SetOffset(engine::Vector2 value) { offset = value; }
    bool EnableMovement() const { return enableMovement; }
    void SetEnableMovement(bool enable) { enableMovement = enable; }
    bool BlinkEnabled() const { return blinkEnabled; }
    void SetBlinkEnabled(bool enable) { blinkEnabled = enable; }
    const std::string& BlinkAnimationID() const { return blinkAnimationID; }
    void SetBlinkAnimationID(std::string id) { blinkAnimationID = std::move(id); }

    std::string expressionID;
    engine::Vector2 offset;
    bool enableMovement = true;
    bool blinkEnabled = true;
    std::string blinkAnimationID;
};

class EyesExpressionFile : public engine::DataAsset {
    REFLECTED_TYPE(EyesExpressionFile);

public:
    const std::vector<EyeExpression>& EyesExpressions() const { return eyesExpressions; }
    void SetEyesExpressions(std::vector<EyeExpression> expressions) {
        eyesExpressions = std::move(expressions);
    }

    // The first record named `id` (ordinal match); null when there is none.
    const EyeExpression* Find(std::string_view id) const;
    EyeExpression* Find(std::string_view id);
    // The offset of the record named `id`; (0, 0), with an error logged, when there is none.
    engine::Vector2 EyeExpressionOffset(const std::string& id) const;
    // Whether the record named `id` may blink and its blink pose exists.
    bool CanBlink(const std::string& id) const;
    // The blink pose's name when the record can blink, otherwise empty.
    std::string BlinkAnimation(const std::string& id) const;

    std::vector<EyeExpression> eyesExpressions;
};

}  // namespace Corvane::Brambleton

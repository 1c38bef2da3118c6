#pragma once
// What a raised event channel hands its listeners: who raised it and, optionally, a payload.

#include <any>
#include <utility>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Corvane::Utilities::Events {

class ScriptableEventArgs {
public:
    explicit ScriptableEventArgs(engine::Object* sender) : sender_(sender) {}
    ScriptableEventArgs(engine::Object* sender, std::any payload) : sender_(sender), payload_(std::move(payload)) {}

    // The object that raised the event; null once it is gone.
    engine::Object* Sender() const { return sender_.Get(); }
    void SetSender(engine::Object* sender) { sender_ = sender; }
    const std::any& Payload() const { return payload_; }
    void SetPayload(std::any payload) { payload_ = std::move(payload); }
    bool HasPayload() const { return payload_.has_value(); }

private:
    engine::Ref<engine::Object> sender_;
    std::any payload_;
};

}  // namespace Corvane::Utilities::Events

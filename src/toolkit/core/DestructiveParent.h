#pragma once
// Destroys the objects parked under it once each one's time has run out. One shared,
// persistent instance is made on demand from the template "Prefabs/DefaultDestructiveParent".

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class DestructiveParent : public engine::Component {
    REFLECTED_TYPE(DestructiveParent);

public:
    static constexpr const char* DefaultInstanceName = "DefaultDestructiveParent";

    // Whether the shared instance exists and is alive.
    static bool SharedInstanceCreated() { return !sharedInstance.IsAbsent(); }
    // The shared instance, made persistent on first use; null when it cannot be made.
    static DestructiveParent* SharedInstance();

    // Parks `child` for `destructionTimer` seconds (the default for a negative time); a positive
    // time given again for a parked child replaces its remaining time.
    void AddChild(engine::SceneObject* child, float destructionTimer);
    // The seconds left for a parked object; negative when it is not parked.
    float RemainingTime(const engine::SceneObject* child) const;
    float DefaultDestructionTime() const { return defaultDestructionTime; }

protected:
    void Update() override;

private:
    using Entry = std::pair<engine::Ref<engine::SceneObject>, float>;
    Entry* Find(const engine::SceneObject* child);

    static engine::Ref<DestructiveParent> sharedInstance;
    float defaultDestructionTime = 1;
    std::vector<Entry> ChildTimerDictionary;
    std::vector<engine::SceneObject*> due;  // reused every frame
};

}  // namespace Corvane::Utilities

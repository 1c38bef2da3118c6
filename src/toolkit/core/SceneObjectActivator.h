#pragma once
// Switches a list of linked objects on or off, and gives objects that are found later the
// switch state last applied.

#include <vector>

#include "engine/core/Component.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/core/SceneObjectLink.h"

namespace Corvane::Utilities {

class SceneObjectActivator : public engine::Component {
    REFLECTED_TYPE(SceneObjectActivator);

public:
    std::vector<SceneObjectLink>& Links() { return links; }
    bool DefaultLinkActivation() const { return defaultLinkActivation; }

    void ActivateObjects() { SetObjectsActive(true); }
    void DeactivateObjects() { SetObjectsActive(false); }
    void SetObjectsActive(bool active) { SetObjectsActive(&links, active); }
    // Remembers the state and applies it to every link of the list.
    void SetObjectsActive(std::vector<SceneObjectLink>* list, bool active);
    // Activates or deactivates the link's object, resolving it now.
    static void SetObjectActive(SceneObjectLink* link, bool active);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void LinkSceneObjectFound(SceneObjectLink* link, engine::SceneObject* object);
    engine::Routine SearchMissingLinks();
    engine::Delegate<SceneObjectLink*, engine::SceneObject*> FoundListener() {
        return engine::Bind<SceneObjectLink*, engine::SceneObject*>(
            this, &SceneObjectActivator::LinkSceneObjectFound);
    }

    std::vector<SceneObjectLink> links;
    bool defaultLinkActivation = false;
    bool linksActive = false;
    engine::RoutineHandle search;
};

}  // namespace Corvane::Utilities

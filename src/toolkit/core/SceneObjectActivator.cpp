/*
 * Switches a list of linked objects on or off and keeps late arrivals in step. The last requested
 * state is remembered, so a link whose object turns up later receives it through the found event.
 * A routine keeps polling the links for as long as the component is enabled, and Start applies the
 * default state.
 */
#include "toolkit/core/SceneObjectActivator.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

void SceneObjectActivator::SetObjectsActive(std::vector<SceneObjectLink>* list, bool active) {
    if (list == nullptr) return;
    // Stored before the loop, so a link that reports its object from here on gets the new state.
    linksActive = active;
    for (SceneObjectLink& link : *list)
        SetObjectActive(&link, active);
}

void SceneObjectActivator::SetObjectActive(SceneObjectLink* link, bool active) {
    if (link == nullptr) return;
    // A link without an object is skipped for now; LinkSceneObjectFound applies the remembered
    // state once it is found.
    if (engine::SceneObject* object = link->LinkedSceneObject()) object->SetActive(active);
}

void SceneObjectActivator::Awake() {
    // Each subscription is paired with a removal in OnDestroy, so no link keeps calling a
    // destroyed component.
    for (SceneObjectLink& link : links)
        link.SceneObjectFound += FoundListener();
}

void SceneObjectActivator::OnEnable() {
    // Disabling ends the search with the component's routines; it resumes when enabled again.
    if (!search) search = StartRoutine(SearchMissingLinks());
}

void SceneObjectActivator::Start() {
    SetObjectsActive(&links, defaultLinkActivation);
}

void SceneObjectActivator::OnDestroy() {
    for (SceneObjectLink& link : links)
        link.SceneObjectFound -= FoundListener();
}

void SceneObjectActivator::LinkSceneObjectFound(SceneObjectLink* link, engine::SceneObject* /*object*/) {
    for (SceneObjectLink& own : links) {
        // Matched by address, so only elements of this component's own list react.
        if (&own == link) {
            SetObjectActive(link, linksActive);
            return;
        }
    }
}

engine::Routine SceneObjectActivator::SearchMissingLinks() {
    while (true) {
        bool missing = false;
        // By index: the list may change while this waits.
        for (std::size_t i = 0; i < links.size(); ++i) {
            // The size and the element are read afresh after each wait, so no reference into the
            // list is held across a suspension.
            if (links[i].LinkedSceneObject() == nullptr) {
                missing = true;
                co_await engine::Seconds(0.25f);
            }
        }
        // This wait is reached even with an empty list, so the endless loop always yields. Two
        // missing links make a pass last 0.25 + 0.25 + 0.5 = 1 second; with none missing it is 2
        // seconds.
        co_await engine::Seconds(missing ? 0.5f : 2.0f);
    }
}

REGISTER_COMPONENT(SceneObjectActivator, "Corvane.Utilities.SceneObjectActivator") {
    type.Doc("Switches linked objects on or off; objects found later by name take the last state.")
        .Field("links", &SceneObjectActivator::links)
        .Field("defaultLinkActivation", &SceneObjectActivator::defaultLinkActivation)
        .Operation("ActivateObjects", &SceneObjectActivator::ActivateObjects)
        .Operation("DeactivateObjects", &SceneObjectActivator::DeactivateObjects)
        .Operation("SetObjectsActive", static_cast<void (SceneObjectActivator::*)(bool)>(
                                           &SceneObjectActivator::SetObjectsActive));
}

}  // namespace Corvane::Utilities

/*
 * Mirrors the leading paw and the loop request into the Animator that Awake looks up; without an
 * Animator, InvertClap still flips leftClap.
 */
#include "characters/Raccoon.h"

#include "engine/animation/Animator.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void Raccoon::Awake() {
    animator = GetComponent<engine::Animator>();
    // Pushes the starting value so the controller's parameter agrees with leftClap before the
    // first InvertClap.
    if (engine::Animator* controller = animator.Get()) controller->SetBool(LeftClapBoolName, leftClap);
}

void Raccoon::InvertClap() {
    leftClap = !leftClap;
    if (engine::Animator* controller = animator.Get()) controller->SetBool(LeftClapBoolName, leftClap);
}

void Raccoon::StartClapLoop() {
    if (engine::Animator* controller = animator.Get()) controller->SetTrigger(ClapLoopName);
}

// StartClapLoop is registered twice, once without an argument and once taking a delay.
REGISTER_COMPONENT(Raccoon, "Corvane.Brambleton.Raccoon") {
    type.State("leftClap", &Raccoon::leftClap)
        .Operation("InvertClap", &Raccoon::InvertClap)
        .Operation("StartClapLoop", &Raccoon::StartClapLoop)
        .Operation("StartClapLoop", &Raccoon::StartClapLoopAfter);
}

}  // namespace Corvane::Brambleton

/*
 * Opens and closes a popup by playing one of two tween sequencers and waiting for it to end. Both
 * play overrides go through PlayWith, which hooks the matching handler to DidFinishPlaying and
 * then starts the sequencer. When the event arrives, the handler unhooks itself, sets the open
 * state and calls Opened or Closed.
 */
#include "toolkit/ui/SequencerPopupController.h"

#include <string>

#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

void SequencerPopupController::PlayOpenAnimation() {
    PlayWith(openSequencer, &SequencerPopupController::OpenSequencerDidFinishPlaying, "open");
}

void SequencerPopupController::PlayCloseAnimation() {
    PlayWith(closeSequencer, &SequencerPopupController::CloseSequencerDidFinishPlaying, "close");
}

void SequencerPopupController::PlayWith(const SequencerConfig& config, Finished finished, const char* which) {
    Tweens::TweenSequencer* sequencer = config.sequencer.Get();
    // Without a sequencer no handler is hooked, so this request never reaches SetOpen. `which`
    // completes the field name in the warning: "open" gives "openSequencer".
    if (sequencer == nullptr) {
        engine::Log::Warning(std::string("SequencerPopupController: no ") + which + " sequencer on '" + Name() +
                                 "', so the popup cannot finish its animation; set " + which + "Sequencer",
                             this);
        return;
    }
    const auto listener = engine::Bind<Tweens::TweenSequencer*>(this, finished);
    // A second Open during the animation restarts it; it must still finish once.
    sequencer->DidFinishPlaying -= listener;
    // Hooked before Play, so that a sequence finishing inside that call is still heard.
    sequencer->DidFinishPlaying += listener;
    sequencer->Play(config.PlayForward());
}

void SequencerPopupController::OpenSequencerDidFinishPlaying(Tweens::TweenSequencer* sequencer) {
    // Only the unhooking needs the sequencer; called with null, the handler still marks the popup
    // open. The fresh Bind removes the listener PlayWith added, which relies on binds of the same
    // object and method comparing equal.
    if (sequencer != nullptr) {
        sequencer->DidFinishPlaying -=
            engine::Bind<Tweens::TweenSequencer*>(this, &SequencerPopupController::OpenSequencerDidFinishPlaying);
    }
    SetOpen(true, false);
    Opened();
}

void SequencerPopupController::CloseSequencerDidFinishPlaying(Tweens::TweenSequencer* sequencer) {
    if (sequencer != nullptr) {
        sequencer->DidFinishPlaying -=
            engine::Bind<Tweens::TweenSequencer*>(this, &SequencerPopupController::CloseSequencerDidFinishPlaying);
    }
    SetOpen(false, false);
    Closed();
}

REGISTER_RECORD(SequencerPopupController::SequencerConfig, "Corvane.Utilities.UI.SequencerPopupController.SequencerConfig") {
    type.Doc("A tween sequencer and whether a popup plays it backwards.")
        .Field("sequencer", &SequencerPopupController::SequencerConfig::sequencer)
        .Field("playReverse", &SequencerPopupController::SequencerConfig::playReverse);
}

REGISTER_COMPONENT(SequencerPopupController, "Corvane.Utilities.UI.SequencerPopupController") {
    type.Doc("A popup that opens and closes by playing two tween sequencers.")
        .Base<PopupBaseController>()
        .Field("openSequencer", &SequencerPopupController::openSequencer)
        .Field("closeSequencer", &SequencerPopupController::closeSequencer);
}

}  // namespace Corvane::Utilities::UI

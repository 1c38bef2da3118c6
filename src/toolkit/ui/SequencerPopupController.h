#pragma once
// A popup whose opening and closing are played by two tween sequencers.

#include "engine/core/Ref.h"
#include "toolkit/tweens/TweenSequencer.h"
#include "toolkit/ui/PopupBaseController.h"

namespace Corvane::Utilities::UI {

class SequencerPopupController : public PopupBaseController {
    REFLECTED_TYPE(SequencerPopupController);

public:
    // A sequencer and the direction it is played in.
    class SequencerConfig {
        REFLECTED_TYPE(SequencerConfig);

    public:
        Tweens::TweenSequencer* Sequencer() const { return sequencer.Get(); }
        bool PlayReverse() const { return playReverse; }
        bool PlayForward() const { return !playReverse; }

        engine::Ref<Tweens::TweenSequencer> sequencer;
        bool playReverse = false;
    };

    const SequencerConfig& OpenSequencer() const { return openSequencer; }
    const SequencerConfig& CloseSequencer() const { return closeSequencer; }

    // The open sequencer has played: the popup is open.
    void OpenSequencerDidFinishPlaying(Tweens::TweenSequencer* sequencer);
    // The close sequencer has played: the popup is closed.
    void CloseSequencerDidFinishPlaying(Tweens::TweenSequencer* sequencer);

protected:
    void PlayOpenAnimation() override;
    void PlayCloseAnimation() override;

private:
    using Finished = void (SequencerPopupController::*)(Tweens::TweenSequencer*);
    void PlayWith(const SequencerConfig& config, Finished finished, const char* which);

    SequencerConfig openSequencer;
    SequencerConfig closeSequencer;
};

}  // namespace Corvane::Utilities::UI

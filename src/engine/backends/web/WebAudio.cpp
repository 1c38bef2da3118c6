#include "engine/backends/web/WebAudio.h"

#include <algorithm>

#include "engine/backends/web/WebBrowser.h"

namespace engine::web {

bool WebAudioOutput::Open(std::string& error) {
    const int rate = brambleton_audio_open();
    if (rate == 0) {
        error = "the browser offers no Web Audio";
        return false;
    }
    if (rate != 48000) {
        error = "the browser runs its sound at " + std::to_string(rate) +
                " Hz, not the 48000 Hz the story mixes at";
        return false;
    }
    silence_.assign(static_cast<std::size_t>(kPrebufferFrames) * 2, 0.0f);
    open_ = true;
    return true;
}

void WebAudioOutput::Queue(const float* samples, int frames) {
    if (!open_ || frames <= 0) return;
    block_.insert(block_.end(), samples, samples + static_cast<std::ptrdiff_t>(frames) * 2);
}

void WebAudioOutput::Submit() {
    if (!open_) return;
    const int frames = static_cast<int>(block_.size() / 2);
    if (brambleton_audio_running() == 0) {
        // Suspended until the first tap: nothing waits, so sound starts with the story's present.
        brambleton_audio_clear();
        block_.clear();
        return;
    }
    const int queued = brambleton_audio_queued();
    if (queued == 0) {
        brambleton_audio_queue(silence_.data(), kPrebufferFrames);
    } else if (queued > kStallFrames) {
        // A long frame (a scene built, a tab in the background) left too much waiting: the present
        // matters more than what was late.
        brambleton_audio_clear();
        brambleton_audio_queue(silence_.data(), kPrebufferFrames);
        ++stalls_;
    }
    if (frames > 0) brambleton_audio_queue(block_.data(), frames);
    block_.clear();
}

int WebAudioOutput::Underruns() const {
    return brambleton_audio_underruns();
}

bool WebCaptureSource::Open(std::string& error) {
    const int rate = brambleton_mic_open();
    if (rate == 0) {
        error = MicrophoneRefusedMessage();
        return false;
    }
    frequency_ = rate;
    open_ = true;
    return true;
}

void WebCaptureSource::Close() {
    if (!open_) return;
    brambleton_mic_close();
    open_ = false;
}

std::size_t WebCaptureSource::Read(float* out, std::size_t max) {
    if (!open_) return 0;
    // A refusal can come after the open (the prompt is answered later): then nothing arrives.
    const int taken = brambleton_mic_read(out, static_cast<int>(std::min<std::size_t>(max, 1u << 20)));
    return static_cast<std::size_t>(std::max(taken, 0));
}

std::string MicrophoneRefusedMessage() {
    switch (static_cast<MicrophoneState>(brambleton_mic_state())) {
        case MicrophoneState::Refused:
            return "the browser was not allowed to use the microphone; allow it in the site's settings and "
                   "reload (the clap scenes go on without it)";
        case MicrophoneState::Unavailable:
            return "this browser offers no microphone to pages (it needs HTTPS on a phone)";
        default:
            return "the microphone is not ready";
    }
}

}  // namespace engine::web

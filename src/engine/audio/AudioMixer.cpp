/*
 * Adds up the listed audio sources block by block and passes each finished block on to the history
 * ring, the kept copy, the WAV file and the sink. OnFrameEnd turns the clock into a target frame
 * count, Mix cuts the shortfall into blocks and MixBlock renders them, with framesMixed_ recording
 * how far the stream has come. Sources join and leave through Add and Remove, and their listed_
 * flag mirrors membership of sources_. The spectrum calls of the mix and of the sources share one
 * analyser and one scratch window here.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace detail {

// The ring must not be empty: its frame count bounds each stretch and is the divisor that wraps
// `head`. With 16384 frames and `head` at 16000, a block of 1024 goes in as 384 frames up to the
// end and 640 from the start, leaving `head` at 640.
void WriteHistory(std::vector<float>& ring, std::size_t& head, const float* block, int frames) {
    const std::size_t ringFrames = ring.size() / AudioMixer::kChannels;
    auto left = static_cast<std::size_t>(frames);
    while (left > 0) {
        const std::size_t n = std::min(left, ringFrames - head);
        std::copy(block, block + n * AudioMixer::kChannels,
                  ring.begin() + static_cast<std::ptrdiff_t>(head * AudioMixer::kChannels));
        block += n * AudioMixer::kChannels;
        left -= n;
        head = (head + n) % ringFrames;
    }
}

void CopyHistory(const std::vector<float>& ring, std::size_t head, int count, int channel, float* out) {
    const std::size_t frames = ring.size() / AudioMixer::kChannels;
    // The ring length is added before `count` is taken off so the unsigned sum stays above zero;
    // `count` may be at most the ring length. With `head` at 640 and a count of 1024, reading
    // starts at frame 16000.
    std::size_t at = (head + frames - static_cast<std::size_t>(count)) % frames;
    const float* samples = ring.data() + channel;
    auto left = static_cast<std::size_t>(count);
    // At most two stretches: up to the end of the ring, then from its start.
    while (left > 0) {
        const std::size_t n = std::min(left, frames - at);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = samples[(at + i) * AudioMixer::kChannels];
        out += n;
        left -= n;
        at = 0;
    }
}

}  // namespace detail

AudioMixer::AudioMixer() : AudioMixer(Options{}) {}

AudioMixer::AudioMixer(Options options) : keep_(options.keepOutput) {
    block_.assign(static_cast<std::size_t>(kBlockFrames * kChannels), 0.0f);
    voice_.assign(static_cast<std::size_t>(kBlockFrames * kChannels), 0.0f);
    history_.assign(static_cast<std::size_t>(kHistoryFrames * kChannels), 0.0f);
    windowScratch_.assign(static_cast<std::size_t>(kHistoryFrames), 0.0f);
    if (!options.outputFile.empty()) {
        std::string error;
        if (!file_.Open(options.outputFile, kChannels, kSampleRate, error)) {
            outputError_ = "cannot write the sound output to '" + options.outputFile.string() + "' (" +
                           error + "); check that its folder exists and is writable";
        }
    }
    // Sources enabled while no mixer existed could not list themselves in OnEnable, so they are
    // collected here.
    if (Engine::HasCurrent()) {
        for (AudioSource* source : FindObjectsOfType<AudioSource>(true)) {
            if (source->IsActiveAndEnabled()) Add(*source);
        }
    }
}

// Sources can outlive the mixer. Unless their flag is cleared, Add on a later mixer would return
// early and they would stay silent.
AudioMixer::~AudioMixer() {
    for (const Ref<AudioSource>& ref : sources_) {
        if (AudioSource* source = ref.Get()) source->listed_ = false;
    }
    file_.Close();
}

AudioMixer* AudioMixer::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().GetModule<AudioMixer>();
}

void AudioMixer::Add(AudioSource& source) {
    if (source.listed_) return;
    source.listed_ = true;
    sources_.emplace_back(&source);
}

void AudioMixer::Remove(AudioSource& source) {
    if (!source.listed_) return;
    source.listed_ = false;
    const auto it = std::find(sources_.begin(), sources_.end(), &source);
    if (it != sources_.end()) sources_.erase(it);
}

void AudioMixer::OnFrameEnd() {
    // The same tolerance the routine scheduler uses, so a frame that lands on a sample
    // boundary by the clock's sum of deltas mixes that sample.
    const auto target = Time::SamplesIn(Time::RealTimeExact(), kSampleRate);
    // With the clock at 0.5 s the target is 24000, so 23200 frames already mixed leave 800 to do.
    if (target > framesMixed_) Mix(target - framesMixed_);
}

void AudioMixer::OnApplicationPause(bool paused) {
    paused_ = paused;
}

void AudioMixer::Mix(std::int64_t frames) {
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, kBlockFrames));
        MixBlock(n);
        frames -= n;
    }
}

// `frames` must not exceed kBlockFrames, the size of block_ and voice_. Mix keeps to this: 2500
// frames become passes of 1024, 1024 and 452.
void AudioMixer::MixBlock(int frames) {
    const std::size_t values = static_cast<std::size_t>(frames) * kChannels;
    std::fill(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(values), 0.0f);
    if (!paused_) {
        bool freed = false;
        for (const Ref<AudioSource>& ref : sources_) {
            AudioSource* source = ref.Get();
            if (source == nullptr) {
                // Only noted here, because erasing inside the loop would invalidate its iterators.
                freed = true;
                continue;
            }
            // After a false return voice_ may still hold the previous source's sound, or a muted
            // one's, so it must not be added.
            if (!source->Render(voice_.data(), frames, deterministic_)) continue;
            for (std::size_t i = 0; i < values; ++i)
                block_[i] += voice_[i];
        }
        if (freed) {
            std::erase_if(sources_, [](const Ref<AudioSource>& ref) { return ref.IsAbsent(); });
        }
    }

    detail::WriteHistory(history_, historyHead_, block_.data(), frames);
    if (keep_)
        kept_.insert(kept_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(values));
    if (file_.IsOpen() && !file_.Write(block_.data(), frames)) {
        Log::Error("Writing the sound output failed (is the disk full?); the rest of the run is not written");
        // Closing the file also keeps later blocks from failing and logging again.
        file_.Close();
    }
    // The next pass overwrites block_, so a sink must copy what it wants to keep.
    if (sink_) sink_(block_.data(), frames);
    framesMixed_ += frames;
}

namespace {

bool CheckRead(const char* what, const float* out, int count, int maxCount, int channel) {
    if (out != nullptr && count >= 1 && count <= maxCount && channel >= 0 &&
        channel < AudioMixer::kChannels) {
        return true;
    }
    Log::Warning(std::string(what) + " needs a buffer, a count of 1.." + std::to_string(maxCount) +
                 " and channel 0 (left) or 1 (right)");
    return false;
}

}  // namespace

void AudioMixer::GetOutputData(float* out, int count, int channel) const {
    if (!CheckRead("AudioMixer::GetOutputData", out, count, kHistoryFrames, channel)) return;
    detail::CopyHistory(history_, historyHead_, count, channel, out);
}

void AudioMixer::GetSpectrumData(float* out, int count, int channel, SpectrumWindow window) {
    if (!SpectrumAnalyser::IsValidSize(count)) {
        Log::Warning("AudioMixer::GetSpectrumData needs a power of two from 64 to 8192 bins, got " +
                     std::to_string(count));
        return;
    }
    if (!CheckRead("AudioMixer::GetSpectrumData", out, count, SpectrumAnalyser::kMaxBins, channel)) return;
    AnalyseHistory(history_, historyHead_, count, channel, window, out);
}

void AudioMixer::AnalyseHistory(const std::vector<float>& ring, std::size_t head, int count, int channel,
                                SpectrumWindow window, float* out) {
    // `count` bins need twice as many samples; the largest size, 8192, takes the whole ring and
    // fills the scratch window.
    detail::CopyHistory(ring, head, 2 * count, channel, windowScratch_.data());
    analyser_.Analyse(windowScratch_.data(), count, window, out);
}

}  // namespace engine

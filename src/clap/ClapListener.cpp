#include "clap/ClapListener.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {
namespace {

// The longest stretch of the mix the mixer keeps; a longer gap is read from its newest part.
constexpr int kMixerHistory = engine::AudioMixer::kHistoryFrames;
// Samples read from the microphone at a time.
constexpr std::size_t kReadChunk = 4096;
// Longest a heard clap waits for the mix's verdict on the same moment, in seconds of microphone sound.
constexpr double kLongestWait = 0.25;

}  // namespace

void ClapListener::ApplySettings() {
    ClapOnsetDetector::Settings settings;
    settings.onsetDb = _onsetDb;
    settings.decayDb = _decayDb;
    settings.refractorySeconds = _refractoryTime;
    detector_.SetSettings(settings);
    // A looser rule on the app's own output: a sound near the rule's limits may pass in the
    // microphone and not in the clean mix (or the other way round), so everything that comes
    // close to a clap there counts as one of the app's own.
    ClapOnsetDetector::Settings loose = settings;
    loose.onsetDb = std::min(_onsetDb, 12.0f);
    loose.decayDb = std::min(_decayDb, 5.0f);
    reference_.SetSettings(loose);
}

void ClapListener::ChooseDevice() {
    if (currentDevice) return;
    std::vector<std::string> devices = engine::Microphone::Devices();
    if (!devices.empty()) currentDevice = std::move(devices.front());
}

void ClapListener::StartRecording() {
    if (!currentDevice) return;
    const int frequency = std::max(_sampleFrequency, kMinSampleFrequency);
    engine::Microphone::Start(*currentDevice, true, 1, frequency);
}

void ClapListener::Listen() {
    ChooseDevice();
    // A phone without a microphone is no fault: the scene completes by its fallback.
    if (!currentDevice) return;
    if (listening_) return;
    // Sized once, so that no frame allocates.
    samples_.resize(kReadChunk);
    left_.resize(kMixerHistory);
    right_.resize(kMixerHistory);
    ApplySettings();
    if (!engine::Microphone::IsRecording(*currentDevice)) StartRecording();
    listening_ = true;
    stoppedReported_ = false;
    clip_ = {};  // the next Update starts reading the device's buffer from now
    readUntil_ = engine::Time::RealTimeExact();
    mixerFrames_ = -1;
    referenceCount_ = 0;
    heardBefore_ = false;
    heard_ = 0;
    waitingCount_ = 0;
    echoMeter_.Clear();
    micOpenedSeen_ = detector_.OpenedCount();
    playedOpenedSeen_ = reference_.OpenedCount();
    reportedDelay_ = -1;
}

void ClapListener::Stop() {
    ChooseDevice();
    if (listening_ && currentDevice) engine::Microphone::End(*currentDevice);
    listening_ = false;
    clip_ = {};
    clapCount = 0;
    waitingCount_ = 0;
}

void ClapListener::SetSampleFrequency(int frequency) {
    _sampleFrequency = frequency;
    if (listening_) {
        StartRecording();
        clip_ = {};
        readUntil_ = engine::Time::RealTimeExact();
    }
}

void ClapListener::OnDestroy() {
    if (listening_) Stop();
}

void ClapListener::Update() {
    if (!listening_ || !currentDevice) return;
    if (_ignoreOwnSound) ReadMixer();
    ReadMicrophone();
    if (_ignoreOwnSound && _measureEchoDelay) MeasureEchoDelay();
    Release();
}

void ClapListener::ReadMicrophone() {
    engine::AudioClip* device = engine::Microphone::GetClip(*currentDevice);
    const double now = engine::Time::RealTimeExact();
    if (device == nullptr) {
        if (!stoppedReported_) {
            engine::Log::Warning("Clap listener: microphone '" + *currentDevice +
                                 "' stopped recording; claps are not heard until it records again.");
            stoppedReported_ = true;
        }
        clip_ = {};
        readUntil_ = now;
        return;
    }
    stoppedReported_ = false;
    const int position = engine::Microphone::GetPosition(*currentDevice);
    const int n = device->Samples();
    const int rate = device->Frequency();
    if (n <= 0 || rate <= 0) return;
    if (device != clip_.Get()) {
        // A new buffer (ours, or one another listener started, maybe at another rate): read
        // what it holds from the time this listener last read, and nothing older.
        const double unheard = std::min(std::max(0.0, now - readUntil_) * rate, static_cast<double>(position));
        clip_ = device;
        readHead_ = position - static_cast<int>(unheard);
        const double first = now - static_cast<double>(position - readHead_) / rate;
        // Another listener on the device starting its recording over at the same rate is a short
        // gap in the sound, not a new sound: the background and an open candidate carry on.
        if (rate == detector_.SampleRate() && heardBefore_) {
            detector_.Resync(first);
        } else {
            detector_.Reset(rate, first);
        }
        heardBefore_ = true;
    } else if ((now - readUntil_) * rate >= n) {
        // A frame longer than the device's buffer (the app was held up or in the background):
        // the recording went round past what was left unread. Read what the buffer still holds,
        // the last second or so, as a new sound at its own time, not as if it followed on at once.
        readHead_ = (position + 1) % n;
        detector_.Reset(rate, now - static_cast<double>(n - 1) / rate);
    }
    readUntil_ = now;
    readHead_ %= n;
    int count = (position + n - readHead_) % n;
    while (count > 0) {
        const int chunk = std::min({count, n - readHead_, static_cast<int>(samples_.size())});
        device->GetData(samples_.data(), chunk, readHead_);
        detector_.Process(samples_.data(), chunk, [this](const ClapOnsetDetector::Onset& onset) { OnOnset(onset); });
        readHead_ = (readHead_ + chunk) % n;
        count -= chunk;
    }
}

void ClapListener::ReadMixer() {
    engine::AudioMixer* mixer = engine::AudioMixer::Current();
    if (mixer == nullptr) return;
    const long long mixed = mixer->FramesMixed();
    if (mixerFrames_ < 0 || mixed < mixerFrames_) {
        mixerFrames_ = mixed;
        reference_.Reset(engine::AudioMixer::kSampleRate, static_cast<double>(mixed) / engine::AudioMixer::kSampleRate);
        return;
    }
    const long long fresh = mixed - mixerFrames_;
    if (fresh == 0) return;
    const int count = static_cast<int>(std::min<long long>(fresh, kMixerHistory));
    if (count < fresh) {
        // More than the mixer keeps went by (a long stall): start the reference over on what is there.
        reference_.Reset(engine::AudioMixer::kSampleRate, static_cast<double>(mixed - count) / engine::AudioMixer::kSampleRate);
    }
    mixerFrames_ = mixed;
    mixer->GetOutputData(left_.data(), count, 0);
    mixer->GetOutputData(right_.data(), count, 1);
    for (int i = 0; i < count; ++i) left_[static_cast<std::size_t>(i)] = 0.5f * (left_[static_cast<std::size_t>(i)] + right_[static_cast<std::size_t>(i)]);
    reference_.Process(left_.data(), count, [this](const ClapOnsetDetector::Onset& onset) {
        referenceOnsets_[static_cast<std::size_t>(referenceCount_) % referenceOnsets_.size()] = onset.time;
        ++referenceCount_;
    });
}

double ClapListener::EchoDelay() const {
    if (_measureEchoDelay) {
        if (const std::optional<double> measured = echoMeter_.Delay()) return *measured;
    }
    return _echoDelay;
}

void ClapListener::MeasureEchoDelay() {
    const long long heard = detector_.OpenedCount();
    const long long played = reference_.OpenedCount();
    const long long firstPlayed = std::max(0LL, played - ClapOnsetDetector::kOpenedKept);
    for (long long r = std::max(playedOpenedSeen_, firstPlayed); r < played; ++r) echoMeter_.Played();
    playedOpenedSeen_ = played;
    for (long long m = std::max(micOpenedSeen_, heard - ClapOnsetDetector::kOpenedKept); m < heard; ++m) {
        for (long long r = firstPlayed; r < played; ++r) echoMeter_.Pair(detector_.OpenedTime(m), reference_.OpenedTime(r));
        echoMeter_.Settle();
    }
    micOpenedSeen_ = heard;
    const std::optional<double> delay = echoMeter_.Delay();
    if (delay && std::abs(*delay - reportedDelay_) > 0.01) {
        reportedDelay_ = *delay;
        char line[112];
        std::snprintf(line, sizeof line, "Clap listener: the microphone hears the app's own sound %.3f s after it plays", *delay);
        engine::Log::Info(line, this);
    }
}

void ClapListener::EchoLags(double& earliest, double& latest) const {
    const double delay = EchoDelay();
    earliest = delay - _echoWindow;
    latest = delay + _echoWindow;
}

bool ClapListener::IsEcho(double time) const {
    if (!_ignoreOwnSound) return false;
    double earliest = 0, latest = 0;
    EchoLags(earliest, latest);
    const int kept = std::min(referenceCount_, static_cast<int>(referenceOnsets_.size()));
    for (int i = 0; i < kept; ++i) {
        const double lag = time - referenceOnsets_[static_cast<std::size_t>(i)];
        if (lag >= earliest && lag <= latest) return true;
    }
    return false;
}

void ClapListener::OnOnset(const ClapOnsetDetector::Onset& onset) {
    if (waitingCount_ < static_cast<int>(waiting_.size())) {
        waiting_[static_cast<std::size_t>(waitingCount_++)] = onset;
    } else {
        Count(onset);  // more claps than can wait in one frame: hearing them beats the echo check
    }
}

void ClapListener::Release() {
    int kept = 0;
    for (int i = 0; i < waitingCount_; ++i) {
        const ClapOnsetDetector::Onset onset = waiting_[static_cast<std::size_t>(i)];
        if (IsEcho(onset.time)) {
            ++echoesIgnored_;
            char echo[112];
            std::snprintf(echo, sizeof echo, "Clap listener: left out a clap-like sound at %.3f s, just after the app played one",
                          onset.time);
            engine::Log::Info(echo, this);
            continue;
        }
        // The mix's own verdict on a sound at that moment is not in yet: wait a frame for it, but
        // not for ever (a mix that stopped advancing must not swallow the child's claps).
        double earliest = 0, latest = 0;
        EchoLags(earliest, latest);
        const double lag = onset.time - reference_.CandidateTime();
        const bool stale = detector_.Clock() - onset.time > kLongestWait;
        const bool undecided = _ignoreOwnSound && mixerFrames_ >= 0 && !stale &&
                               ((reference_.HasCandidate() && lag >= earliest && lag <= latest) ||
                                reference_.Clock() < onset.time - earliest);
        if (undecided) {
            waiting_[static_cast<std::size_t>(kept++)] = onset;
            continue;
        }
        Count(onset);
    }
    waitingCount_ = kept;
}

void ClapListener::Count(const ClapOnsetDetector::Onset& onset) {
    ++heard_;
    // A line per clap lets a run show which claps were heard and when.
    char line[96];
    std::snprintf(line, sizeof line, "Clap listener: clap %d at %.3f s (%.1f dBFS)", heard_, onset.time, onset.peakDb);
    engine::Log::Info(line, this);
    if (OnClapCount) {
        ++clapCount;
        OnClapCount(clapCount);
    }
    Clapped(onset.time);
    _clap.Invoke(static_cast<float>(onset.time));
}

REGISTER_COMPONENT(ClapListener, "Corvane.Brambleton.ClapListener") {
    type.Doc("The clap listener: counts a child's hand claps in the microphone once each, at any level, not the app's own sound.")
        .Field("_sampleFrequency", &ClapListener::_sampleFrequency)
        .Field("_onsetDb", &ClapListener::_onsetDb)
        .Field("_decayDb", &ClapListener::_decayDb)
        .Field("_refractoryTime", &ClapListener::_refractoryTime)
        .Field("_ignoreOwnSound", &ClapListener::_ignoreOwnSound)
        .Field("_echoDelay", &ClapListener::_echoDelay)
        .Field("_measureEchoDelay", &ClapListener::_measureEchoDelay)
        .Field("_echoWindow", &ClapListener::_echoWindow)
        .Field("_clap", &ClapListener::_clap)
        .Operation("Listen", &ClapListener::Listen)
        .Operation("Stop", &ClapListener::Stop);
}

}  // namespace Corvane::Brambleton

/*
 * Simulates an XR loader whose start-up time, failures and device parameter changes come from a
 * JSON set-up. The state goes from Uninitialized through Initializing to Initialized, with OnInput
 * counting down the start-up frames. While initialising, pending_ holds the operation that callers
 * wait on, and each way out of that state completes it. Subsystems run only once a loader is
 * initialised, and viewer close requests count only while they run.
 */
#include "engine/xr/XRModule.h"

#include <algorithm>
#include <cmath>

#include "engine/backends/headless/HeadlessModules.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"

namespace engine {
namespace {

constexpr int kMaxStartupFrames = 3600;
constexpr const char* kLoaderName = "Simulated XR Loader";

// Refuses negative and non-finite numbers as well as other types, leaving out untouched.
bool ReadTime(const Json& value, double& out) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) return false;
    out = value.get<double>();
    return true;
}

}  // namespace

// Reads into a local and assigns it only at the end, so a failure leaves out as it was. Missing
// keys keep their defaults, while an unknown key is an error, which catches misspelt settings.
bool ReadXRSimulation(const Json& value, XRSimulation& out, std::string& error) {
    if (!value.is_object()) {
        error = "the XR set-up is an object such as { \"startupFrames\": 3, \"fail\": false }, got " +
                DescribeJson(value);
        return false;
    }
    XRSimulation read;
    for (const auto& [key, item] : value.items()) {
        if (key == "startupFrames" || key == "failAttempts") {
            // Both limits fit an int, so the narrowing read below cannot overflow once the range
            // check has passed.
            const long long max = key == "startupFrames" ? kMaxStartupFrames : 1'000'000;
            if (!item.is_number_integer() || item.get<long long>() < 0 || item.get<long long>() > max) {
                error = key + " is a whole number from 0 to " + std::to_string(max) + ", got " +
                        DescribeJson(item);
                return false;
            }
            (key == "startupFrames" ? read.startupFrames : read.failAttempts) = item.get<int>();
        } else if (key == "fail") {
            if (!item.is_boolean()) {
                error = "fail is true or false, got " + DescribeJson(item);
                return false;
            }
            read.fail = item.get<bool>();
        } else if (key == "deviceParamsChangedAt") {
            // A single time is treated as a list of one, so both forms share the checks below.
            const Json list = item.is_array() ? item : Json::array({item});
            for (const Json& at : list) {
                double seconds = 0;
                if (!ReadTime(at, seconds)) {
                    error = "deviceParamsChangedAt is a time in seconds (0 or more) or a list of them, got " +
                            DescribeJson(at);
                    return false;
                }
                read.deviceParamsChangedAt.push_back(seconds);
            }
            // OnInput walks the times with one forward index and stops at the first that is not
            // yet due; unsorted, [5, 2] would hold back the change at 2 until 5.
            std::sort(read.deviceParamsChangedAt.begin(), read.deviceParamsChangedAt.end());
        } else {
            error = "unknown XR setting \"" + key +
                    "\" (startupFrames, fail, failAttempts, deviceParamsChangedAt)";
            return false;
        }
    }
    out = std::move(read);
    return true;
}

XRModule::XRModule(XRSimulation simulation) : simulation_(std::move(simulation)) {}

XRModule* XRModule::Current() {
    return Engine::HasCurrent() ? Engine::Current().GetModule<XRModule>() : nullptr;
}

// Calls made while initialising share the operation under way, and a call after success gets one
// already finished. After a failure or a deinitialisation the state is Uninitialized, so a call
// starts a new attempt.
AsyncOperation XRModule::InitializeLoader() {
    if (state_ == State::Initializing) return *pending_;
    if (state_ == State::Initialized) {
        AsyncOperation done;
        done.Complete();
        return done;
    }
    state_ = State::Initializing;
    pending_ = AsyncOperation();
    // The copy is needed because FinishInitialization clears pending_, and with zero start-up
    // frames it runs before this method returns.
    AsyncOperation operation = *pending_;
    framesLeft_ = simulation_.startupFrames;
    Trace::Record("xr-initializing", Json{{"frames", framesLeft_}});
    if (framesLeft_ <= 0) FinishInitialization();
    return operation;
}

void XRModule::FinishInitialization() {
    ++attempts_;
    // With failAttempts at 2, attempts 1 and 2 fail and the third succeeds, since 3 <= 2 is false.
    // The fail setting makes every attempt fail. Deinitialising does not set the count back.
    const bool fails = simulation_.fail || attempts_ <= simulation_.failAttempts;
    if (fails) {
        state_ = State::Uninitialized;
        Trace::Record("xr-failed", Json{{"attempt", attempts_}});
    } else {
        state_ = State::Initialized;
        loader_ = std::make_unique<XRLoader>(kLoaderName);
        Trace::Record("xr-initialized", Json{{"loader", loader_->Name()}, {"attempt", attempts_}});
    }
    // State, loader and pending_ are all settled before Complete, so whatever it sets going sees
    // the outcome and can start a new attempt without having its operation cleared here. A failed
    // attempt completes too; callers tell the difference by ActiveLoader being null.
    AsyncOperation operation = *pending_;
    pending_.reset();
    operation.Complete();
}

XRLoader* XRModule::ActiveLoader() const {
    return state_ == State::Initialized ? loader_.get() : nullptr;
}

void XRModule::StartSubsystems() {
    if (state_ != State::Initialized || running_) return;
    running_ = true;
    Trace::Record("xr-started");
}

// A close press still showing is dropped as well, since it means nothing once the subsystems have
// stopped.
void XRModule::StopSubsystems() {
    if (!running_) return;
    running_ = false;
    closePressed_ = false;
    Trace::Record("xr-stopped");
}

// Subsystems stop before the loader they belong to is released. Cancelling a start-up completes
// its operation, as anyone awaiting it would otherwise wait for good, and does not count as an
// attempt.
void XRModule::DeinitializeLoader() {
    StopSubsystems();
    if (state_ == State::Initializing) {
        state_ = State::Uninitialized;
        Trace::Record("xr-cancelled");
        AsyncOperation operation = *pending_;
        pending_.reset();
        operation.Complete();
    } else if (state_ == State::Initialized) {
        state_ = State::Uninitialized;
        loader_.reset();
        Trace::Record("xr-deinitialized");
    }
}

// Setting the present value again records nothing, so the trace shows only real changes.
void XRModule::SetOcclusionMeshEnabled(bool enabled) {
    if (occlusionMesh_ == enabled) return;
    occlusionMesh_ = enabled;
    Trace::Record("xr-occlusion-mesh", Json{{"enabled", enabled}});
}

// Clears the flag that SignalDeviceParamsChanged raises; several signals before one reload are
// answered together.
void XRModule::ReloadDeviceParams() {
    paramsChanged_ = false;
    ++paramsReloads_;
    Trace::Record("xr-device-params-reloaded");
}

void XRModule::SignalDeviceParamsChanged() {
    paramsChanged_ = true;
    Trace::Record("xr-device-params-changed");
}

// A close press lasts from one call to the next, which is why it is cleared first. A request made
// while the subsystems are stopped is used up and recorded as ignored, not kept for later.
void XRModule::OnInput() {
    closePressed_ = false;
    if (closeRequested_) {
        closeRequested_ = false;
        closePressed_ = running_;
        Trace::Record(running_ ? "xr-close-pressed" : "xr-close-ignored");
    }
    const auto& changes = simulation_.deviceParamsChangedAt;
    // A loop, because one long frame can pass several times and each needs its own signal. The
    // small tolerance lets a time count as reached when rounding leaves the clock a hair short of
    // it.
    while (nextParamsChange_ < changes.size() && changes[nextParamsChange_] <= Time::RealTimeExact() + 1e-9) {
        ++nextParamsChange_;
        SignalDeviceParamsChanged();
    }
    // With startupFrames at 3 the count goes 2, 1, 0, and initialisation ends in the third call.
    if (state_ == State::Initializing && --framesLeft_ <= 0) FinishInitialization();
}

namespace {

const bool kXRModuleRegistered = [] {
    // A device without an "xr" entry gets the default simulation; a malformed entry returns false
    // with the reason in error, and no module is added.
    HeadlessModules::Register(100, "xr", [](Engine& engine, const HeadlessSetup& setup, std::string& error) {
        XRSimulation simulation;
        if (setup.device.is_object() && setup.device.contains("xr") &&
            !ReadXRSimulation(setup.device["xr"], simulation, error)) {
            return false;
        }
        engine.AddModule<XRModule>(std::move(simulation));
        return true;
    });
    ScenarioActions::Register({"closeViewer",
                               [](const Json& value, ReadContext& ctx) {
                                   // Only true is accepted: false would ask for nothing, so it is
                                   // refused when the scenario is read.
                                   return value == true ? true
                                                        : ctx.Fail(
                                                              "\"closeViewer\" takes true: it presses the "
                                                              "viewer's close control for one frame");
                               },
                               [](ScenarioRun& run, const ScenarioStep& step) {
                                   XRModule* xr = XRModule::Current();
                                   if (xr == nullptr) {
                                       run.Fail(step,
                                                "there is no XR viewer whose close control could be pressed");
                                       return;
                                   }
                                   xr->PressCloseButton();
                               }});
    return true;
}();

}  // namespace
}  // namespace engine

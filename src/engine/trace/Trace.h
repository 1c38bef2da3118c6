#pragma once
// The trace of a run: one JSON object per line for each thing worth checking
// afterwards — scenes loaded, clips played, log entries, settings written, URLs
// opened. Headless runs stream it to a file (or to nothing); it keeps no events in
// memory, so a long run costs no more than a short one. What scenario expectations
// need is counted as the events pass (Watch), and tests follow events with Listen.
//
//   {"frame":12,"time":0.2,"event":"scene-loaded","scene":"Forest","mode":"single"}

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/log/Log.h"
#include "engine/reflection/Json.h"

namespace engine {

struct TraceEvent {
    std::int64_t frame = 0;
    double time = 0;
    std::string_view event;
    const Json& fields;  // an object, without "frame", "time" and "event"
};

class TraceModule final : public EngineModule, public LogSink {
public:
    // Writes events to `path` as JSON lines; without a path they go nowhere.
    explicit TraceModule(const std::string& path = {});
    ~TraceModule() override;

    void Record(std::string_view event, Json fields);
    // Counts, from now on, the events named `event` whose fields `matches` accepts; returns the
    // number to read the count with.
    std::size_t Watch(std::string event, std::function<bool(const Json& fields)> matches);
    // How many events the watch has counted so far.
    std::int64_t Count(std::size_t watch) const { return watches_[watch].count; }
    // Calls `listener` with every event recorded from now on; the event lives for the call only.
    void Listen(std::function<void(const TraceEvent&)> listener);
    // Whether an event of this name goes anywhere: to the file, a listener or a watch of it.
    // Callers that would record many events (every hook call) ask first.
    bool Wants(std::string_view event) const;
    // Whether the trace file could be opened (always true without a path).
    bool IsOpen() const { return !wantsFile_ || file_.is_open(); }
    void Write(const LogEntry& entry) override;
    void OnFrameEnd() override;

private:
    struct Counter {
        std::string event;
        std::function<bool(const Json&)> matches;
        std::int64_t count = 0;
    };

    std::vector<Counter> watches_;
    std::vector<std::function<void(const TraceEvent&)>> listeners_;
    std::ofstream file_;
    std::string line_;  // reused for every line written
    bool wantsFile_ = false;
    bool unflushed_ = false;  // lines written since the last flush
};

class Trace {
public:
    // Adds an event to the running engine's trace; nothing happens without one.
    static void Record(std::string_view event, Json fields = Json::object());
    static TraceModule* Current();
    // Whether the running engine's trace wants events of this name (see TraceModule::Wants).
    static bool Wants(std::string_view event);
};

}  // namespace engine

#pragma once
// The trace of a run: one JSON object per line for each thing worth checking
// afterwards — scenes loaded, clips played, log entries, settings written, URLs
// opened. Headless runs write it to a file; scenario expectations read it back.
//
//   {"frame":12,"time":0.2,"event":"scene-loaded","scene":"Forest","mode":"single"}

#include <fstream>
#include <memory>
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
    std::string event;
    Json fields;  // an object, without "frame", "time" and "event"
};

class TraceModule final : public EngineModule, public LogSink {
public:
    // Keeps events in memory; with a path, also writes them there as JSON lines.
    explicit TraceModule(const std::string& path = {});
    ~TraceModule() override;

    void Record(std::string_view event, Json fields);
    const std::vector<TraceEvent>& Events() const { return events_; }
    // Whether the trace file could be opened (always true without a path).
    bool IsOpen() const { return !wantsFile_ || file_.is_open(); }
    void Write(const LogEntry& entry) override;
    void OnFrameEnd() override;

private:
    std::vector<TraceEvent> events_;
    std::ofstream file_;
    bool wantsFile_ = false;
    bool unflushed_ = false;  // lines written since the last flush
};

class Trace {
public:
    // Adds an event to the running engine's trace; nothing happens without one.
    static void Record(std::string_view event, Json fields = Json::object());
    static TraceModule* Current();
};

}  // namespace engine

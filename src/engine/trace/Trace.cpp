/*
 * Sends each recorded event to the matching watch counters, then to the listeners, then to the
 * trace file as one JSON line. The module adds itself as a log sink, so log entries arrive through
 * Write and take the same path through Record. Trace is the static way in: it looks up the running
 * engine's module and does nothing without one. Lines collect in the stream during a frame and
 * OnFrameEnd flushes them.
 */
#include "engine/trace/Trace.h"

#include "engine/time/Time.h"

namespace engine {

TraceModule::TraceModule(const std::string& path) {
    if (!path.empty()) {
        // Set apart from the open call, so that IsOpen can tell a file that failed to open from no
        // file wanted.
        wantsFile_ = true;
        file_.open(path, std::ios::out | std::ios::trunc);
    }
    Log::AddSink(this);
}

TraceModule::~TraceModule() {
    // Taken off the log first, so no entry reaches the module while its members are being
    // destroyed.
    Log::RemoveSink(this);
    if (file_.is_open()) file_.flush();
}

void TraceModule::Record(std::string_view event, Json fields) {
    if (!fields.is_object()) fields = Json::object();
    const std::int64_t frame = Time::FrameCount();
    const double time = Time::GameTimeExact();
    for (Counter& watch : watches_) {
        if (watch.event == event && watch.matches(fields)) ++watch.count;
    }
    if (!listeners_.empty()) {
        const TraceEvent e{frame, time, event, fields};
        for (const auto& listener : listeners_) listener(e);
    }
    if (!file_.is_open()) return;
    line_ = "{\"frame\":";
    line_ += Json(frame).dump();
    line_ += ",\"time\":";
    line_ += Json(time).dump();
    line_ += ",\"event\":";
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw.
    line_ += Json(std::string(event)).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!fields.empty()) {
        // The fields' own object, without its opening brace, continues the line.
        const std::string rest = fields.dump(-1, ' ', false, Json::error_handler_t::replace);
        line_ += ',';
        // Fields of {"a":1} add "a":1} from position 1 on, and their closing brace ends the whole
        // line.
        line_.append(rest, 1, std::string::npos);
    } else {
        line_ += '}';
    }
    line_ += '\n';
    file_ << line_;
    unflushed_ = true;
}

bool TraceModule::Wants(std::string_view event) const {
    if (file_.is_open() || !listeners_.empty()) return true;
    for (const Counter& watch : watches_) {
        if (watch.event == event) return true;
    }
    return false;
}

std::size_t TraceModule::Watch(std::string event, std::function<bool(const Json& fields)> matches) {
    watches_.push_back(Counter{std::move(event), std::move(matches), 0});
    return watches_.size() - 1;
}

void TraceModule::Listen(std::function<void(const TraceEvent&)> listener) { listeners_.push_back(std::move(listener)); }

void TraceModule::Write(const LogEntry& entry) {
    Json fields{{"level", std::string(ToString(entry.level))}, {"message", entry.message}};
    if (!entry.context.empty()) fields["context"] = entry.context;
    Record("log", std::move(fields));
}

void TraceModule::OnFrameEnd() {
    // A crash after this frame still leaves everything up to it in the file.
    if (!unflushed_) return;
    file_.flush();
    unflushed_ = false;
}

TraceModule* Trace::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().GetModule<TraceModule>();
}

bool Trace::Wants(std::string_view event) {
    const TraceModule* trace = Current();
    return trace != nullptr && trace->Wants(event);
}

void Trace::Record(std::string_view event, Json fields) {
    if (TraceModule* trace = Current()) trace->Record(event, std::move(fields));
}

}  // namespace engine

#include "engine/trace/Trace.h"

#include "engine/time/Time.h"

namespace engine {

TraceModule::TraceModule(const std::string& path) {
    if (!path.empty()) {
        wantsFile_ = true;
        file_.open(path, std::ios::out | std::ios::trunc);
    }
    Log::AddSink(this);
}

TraceModule::~TraceModule() {
    Log::RemoveSink(this);
    if (file_.is_open()) file_.flush();
}

void TraceModule::Record(std::string_view event, Json fields) {
    TraceEvent e;
    e.frame = Time::FrameCount();
    e.time = Time::GameTimeExact();
    e.event = std::string(event);
    e.fields = fields.is_object() ? std::move(fields) : Json::object();
    if (file_.is_open()) {
        Json line = Json::object();
        line["frame"] = e.frame;
        line["time"] = e.time;
        line["event"] = e.event;
        for (const auto& [key, value] : e.fields.items()) line[key] = value;
        file_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        unflushed_ = true;
    }
    events_.push_back(std::move(e));
}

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

void Trace::Record(std::string_view event, Json fields) {
    if (TraceModule* trace = Current()) trace->Record(event, std::move(fields));
}

}  // namespace engine

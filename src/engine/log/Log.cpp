/*
 * Sends each log entry to the terminal and to registered sinks, all through one shared state. The
 * level shortcuts end in Log::Write, which builds an entry stamped with the current frame and game
 * time, prints it if the terminal settings allow, then hands it to the sinks. A status line, when
 * set, is erased before a printed entry and drawn again after it. LogCapture is a sink that
 * registers itself for its lifetime and answers queries on what it stored.
 */
#include "engine/log/Log.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Object.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

struct LogState {
    std::vector<LogSink*> sinks;
    bool terminal = true;
    LogLevel terminalLevel = LogLevel::Info;
    int depth = 0;  // guards against a sink that logs while writing
    std::string status;  // the line shown below the entries on the terminal, or empty
};

// Back to the start of the line and clear it: where the status line was.
constexpr const char* kClearLine = "\r\033[K";

LogState& State() {
    // Built on first use, so logging also works while other static objects are still being
    // constructed.
    static LogState state;
    return state;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view message, const Object* context) { Write(LogLevel::Info, message, context); }
void Log::Warning(std::string_view message, const Object* context) {
    Write(LogLevel::Warning, message, context);
}
void Log::Error(std::string_view message, const Object* context) { Write(LogLevel::Error, message, context); }

void Log::Write(LogLevel level, std::string_view message, const Object* context) {
    LogState& state = State();
    // Depth counts the writes already running: a sink that logs from its own Write gets five
    // nested levels (depth 0 to 4), and the sixth is dropped, which ends the recursion.
    if (state.depth > 4) return;
    ++state.depth;
    LogEntry entry;
    entry.level = level;
    entry.message = std::string(message);
    if (context != nullptr) entry.context = context->DisplayName();
    entry.frame = Time::FrameCount();
    entry.time = Time::GameTimeExact();
    if (state.terminal && level >= state.terminalLevel) {
        if (!state.status.empty()) std::fputs(kClearLine, stderr);
        if (entry.context.empty()) {
            // Passing data() to %s relies on ToString returning whole literals, which end in a
            // null character.
            std::fprintf(stderr, "[%s] %s\n", ToString(level).data(), entry.message.c_str());
        } else {
            std::fprintf(stderr, "[%s] %s (%s)\n", ToString(level).data(), entry.message.c_str(),
                         entry.context.c_str());
        }
        if (!state.status.empty()) {
            std::fputs(state.status.c_str(), stderr);
            std::fflush(stderr);
        }
    }
    // A sink added during the loop misses this entry.
    const std::vector<LogSink*> sinks = state.sinks;  // a sink may remove itself while writing
    for (LogSink* sink : sinks) sink->Write(entry);
    --state.depth;
}

void Log::AddSink(LogSink* sink) {
    if (sink != nullptr) State().sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    auto& sinks = State().sinks;
    // Drops every occurrence, so one call undoes repeated adds of the same sink.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetTerminalEnabled(bool enabled) { State().terminal = enabled; }
void Log::SetTerminalLevel(LogLevel level) { State().terminalLevel = level; }

void Log::SetTerminalStatus(std::string_view text, bool keep) {
    LogState& state = State();
    // With nothing shown and nothing to show, no control codes are written.
    if (text.empty() && state.status.empty()) return;
    std::fputs(kClearLine, stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (keep && !text.empty()) std::fputc('\n', stderr);
    std::fflush(stderr);
    // A kept line already ended in a newline, so it is forgotten here; otherwise the next entry
    // would draw it again.
    state.status = keep ? std::string() : std::string(text);
}

LogCapture::LogCapture(bool silenceTerminal) {
    // Only the capture that turned the terminal off turns it back on, so an inner capture ending
    // first leaves it quiet for the outer one.
    if (silenceTerminal && State().terminal) {
        State().terminal = false;
        restoreTerminal_ = true;
    }
    Log::AddSink(this);
}

LogCapture::~LogCapture() {
    Log::RemoveSink(this);
    if (restoreTerminal_) State().terminal = true;
}

void LogCapture::Write(const LogEntry& entry) { entries_.push_back(entry); }

int LogCapture::Count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        // Empty text is found in any message, so it counts all entries at the level.
        return e.level == level && e.message.find(text) != std::string::npos;
    }));
}

bool LogCapture::Contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

int LogCapture::CountLevel(LogLevel level) const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine

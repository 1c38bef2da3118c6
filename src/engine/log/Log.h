#pragma once
// The engine log: fixed texts at info, warning or error level, optionally naming
// the object they concern. Game code never throws; it logs and skips its work.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel : std::uint8_t { Info, Warning, Error };

std::string_view ToString(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::string context;  // name of the object the entry concerns, or empty
    std::int64_t frame = 0;
    double time = 0;  // game time when logged
};

// Receives every entry written to the log.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

class Log {
public:
    // Writes an information entry.
    static void Info(std::string_view message, const Object* context = nullptr);
    // Writes a warning entry.
    static void Warning(std::string_view message, const Object* context = nullptr);
    // Writes an error entry.
    static void Error(std::string_view message, const Object* context = nullptr);
    // Writes an entry at the given level.
    static void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

    // Adds a sink; it receives entries until removed. Sinks are not owned.
    static void AddSink(LogSink* sink);
    // Removes a sink added before; unknown sinks are ignored.
    static void RemoveSink(LogSink* sink);
    // Turns the terminal sink (stderr) on or off; it is on by default.
    static void SetTerminalEnabled(bool enabled);
    // Entries below this level are not written to the terminal (all reach other sinks).
    static void SetTerminalLevel(LogLevel level);
    // Shows `text` as the terminal's last line (a progress line), redrawn below every entry
    // written to the terminal so the two never share a line; empty text removes it, and `keep`
    // leaves it on the screen as an ordinary line. For terminals only: it moves the cursor.
    static void SetTerminalStatus(std::string_view text, bool keep = false);
};

// Collects log entries while it lives; tests use it to assert on log texts.
class LogCapture final : public LogSink {
public:
    // Starts capturing; by default the terminal stays quiet meanwhile.
    explicit LogCapture(bool silenceTerminal = true);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const LogEntry& entry) override;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    // How many entries at `level` contain `text`.
    int Count(LogLevel level, std::string_view text) const;
    // Whether any entry contains `text`, at any level.
    bool Contains(std::string_view text) const;
    // How many entries at `level` were captured.
    int CountLevel(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    bool restoreTerminal_ = false;
};

}  // namespace engine

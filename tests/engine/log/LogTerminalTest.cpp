#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/log/Log.h"

namespace {

// What the terminal (stderr) receives while it lives, read back from a temporary file.
class TerminalCapture {
public:
    TerminalCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(fileno(stderr));
        dup2(fileno(file_), fileno(stderr));
    }
    ~TerminalCapture() {
        Restore();
        std::fclose(file_);
    }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    std::string Text() {
        Restore();
        std::string text;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
        return text;
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, fileno(stderr));
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// A progress line and log lines share the terminal: every log line starts on a line of its own
// with the progress line cleared first, and the progress line comes back below it.
TEST(LogTerminalTest, TheStatusLineStaysBelowTheLogLines) {
    engine::Log::SetTerminalLevel(engine::LogLevel::Info);
    std::string text;
    {
        TerminalCapture terminal;
        engine::Log::Info("before");
        engine::Log::SetTerminalStatus("[run] 1 s");
        engine::Log::Warning("during");
        engine::Log::SetTerminalStatus("[run] 2 s");
        engine::Log::SetTerminalStatus("[run] 3 s", true);
        engine::Log::Info("after");
        engine::Log::SetTerminalStatus("[run] 4 s");
        engine::Log::SetTerminalStatus("");
        engine::Log::SetTerminalStatus("");
        text = terminal.Text();
    }
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    EXPECT_EQ(text,
              "[info] before\n"
              "\r\033[K[run] 1 s"
              "\r\033[K[warning] during\n[run] 1 s"
              "\r\033[K[run] 2 s"
              "\r\033[K[run] 3 s\n"
              "[info] after\n"
              "\r\033[K[run] 4 s"
              "\r\033[K");
}

}  // namespace

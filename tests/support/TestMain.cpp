#include <gtest/gtest.h>

#include "engine/log/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests assert on log texts through LogCapture; keep the terminal for failures only.
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    return RUN_ALL_TESTS();
}

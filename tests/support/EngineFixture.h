#pragma once
// A running headless engine per test, stepped with a fixed delta of 1/60 s.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/log/Log.h"
#include "support/Recorder.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kDelta = 1.0 / 60.0;

    EngineTest() { Journal::Active() = &journal; }
    ~EngineTest() override { Journal::Active() = nullptr; }

    void Step(int frames = 1) { engine.RunFrames(frames, kDelta); }
    std::vector<std::string>& Entries() { return journal.entries; }

    Journal journal;
    engine::LogCapture log;
    engine::Engine engine;
};

}  // namespace testsupport

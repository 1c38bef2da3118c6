#pragma once
// Runs scenario documents against a temporary content folder, as `brambleton run` would.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"
#include "support/TempContent.h"

namespace testsupport {

class ScenarioTest : public ::testing::Test {
protected:
    // Runs a scenario document; the exit code of the run, or -1 when the document is refused.
    // `err` holds what the run (or the refusal) said, `out` what it printed.
    int RunScenario(const std::string& json, const std::string& audioOut = {}) {
        engine::Scenario scenario;
        engine::Json document;
        std::string parseError;
        if (!engine::ParseJson(json, document, parseError)) {
            err = "test.json: " + parseError;
            return -1;
        }
        if (!engine::ParseScenario(document, "test.json", scenario, parseError)) {
            err = parseError;
            return -1;
        }
        engine::RunOptions options = runOptions;
        options.content = content.Root();
        options.audioOut = audioOut;
        engine::ScenarioRun run(std::move(scenario), options);
        std::ostringstream o, e;
        const int code = run.Run(o, e);
        out = o.str();
        err = e.str();
        return code;
    }

    engine::RunOptions runOptions;  // what a test sets on the command line (--language, --allow-errors)
    engine::LogCapture quiet;
    TempContent content;
    std::string out, err;
};

}  // namespace testsupport

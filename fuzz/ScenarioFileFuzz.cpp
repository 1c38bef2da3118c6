// Scenario files are the headless runner's input: any bytes must give a scenario or a clear
// error, never a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/backends/headless/Scenario.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const engine::Json document = fuzzsupport::ParseInput(data, size);
    if (document.is_discarded()) return 0;
    engine::Scenario scenario;
    std::string error;
    if (!engine::ParseScenario(document, "fuzz.json", scenario, error))
        fuzzsupport::ExpectReason(error, "a refused scenario must say why");
    return 0;
}

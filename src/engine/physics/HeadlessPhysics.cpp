// Headless runs simulate both physics worlds exactly as a device does; there is
// nothing for a scenario to configure.

#include "engine/backends/headless/HeadlessModules.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"

namespace engine {
namespace {

[[maybe_unused]] const bool g_registered = [] {
    HeadlessModules::Register(40, "physics", [](Engine& engine, const HeadlessSetup&, std::string&) {
        if (engine.GetModule<Physics>() == nullptr) engine.AddModule<Physics>();
        if (engine.GetModule<Physics2D>() == nullptr) engine.AddModule<Physics2D>();
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace engine

#pragma once
// Subsystems that take part in headless runs register how to install their module
// (audio mixed into memory, simulated XR, the microphone fed from files, ...) from
// their own source files; the scenario runner and tests install them all at once.

#include <functional>
#include <string>

#include "engine/reflection/Json.h"

namespace engine {

class Engine;

// What a headless run tells the subsystems.
struct HeadlessSetup {
    Json device = Json::object();  // the scenario's "device" object
    std::string audioOut;          // where to write the mixed sound (WAV), or empty
};

class HeadlessModules {
public:
    // Installs one subsystem's module; false with `error` when the set-up does not fit.
    using Installer = std::function<bool(Engine& engine, const HeadlessSetup& setup, std::string& error)>;
    // Registers an installer; lower `order` installs (and so runs within each frame step) first.
    static void Register(int order, std::string name, Installer installer);
    // Installs every registered module in order; false with `error` at the first that fails.
    static bool InstallAll(Engine& engine, const HeadlessSetup& setup, std::string& error);
};

}  // namespace engine

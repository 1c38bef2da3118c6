#pragma once
// Game-facing access to stored settings. Calls reach the store of the running
// engine's SettingsModule; without one they work on a store kept in memory, so
// code and tests that do not care about persistence need no setup.
//
//   engine.AddModule<engine::SettingsModule>(engine::DefaultDataDirectory());
//   engine::Settings::SetString("languagePicked", "Italian");
//   int first = engine::Settings::GetInt("isFirstOpening", 1);
//
// Changes reach the disk at the end of the frame that made them.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/settings/SettingsStore.h"

namespace engine {

// Owns the settings store of a running engine and writes it at the end of every frame
// that changed something, when the application pauses, and when the engine stops.
class SettingsModule : public EngineModule {
public:
    // Opens the store kept in `folder`/settings.json.
    explicit SettingsModule(std::filesystem::path folder);

    SettingsStore& Store() { return store_; }
    const SettingsStore& Store() const { return store_; }

    void OnFrameEnd() override;
    void OnApplicationPause(bool paused) override;

private:
    SettingsStore store_;
};

class Settings {
public:
    // The integer stored under `key`, or `defaultValue` when none is (or the key holds another type).
    static int GetInt(std::string_view key, int defaultValue = 0);
    // The float stored under `key`, or `defaultValue` when none is (or the key holds another type).
    static float GetFloat(std::string_view key, float defaultValue = 0);
    // The text stored under `key`, or `defaultValue` when none is (or the key holds another type).
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    // Stores an integer under `key`; it reaches the disk at the end of the frame.
    static void SetInt(std::string_view key, int value);
    // Stores a finite float under `key`; it reaches the disk at the end of the frame.
    static void SetFloat(std::string_view key, float value);
    // Stores UTF-8 text under `key`; it reaches the disk at the end of the frame.
    static void SetString(std::string_view key, std::string_view value);

    // Whether a value of any type is stored under `key`.
    static bool HasKey(std::string_view key);
    // Removes the value under `key`, if any.
    static void DeleteKey(std::string_view key);
    // Removes every value.
    static void DeleteAll();
    // Writes pending changes now instead of at the end of the frame.
    static void Save();

    // The store the calls above reach: the running engine's module, else the in-memory one.
    static SettingsStore& Store();
};

}  // namespace engine

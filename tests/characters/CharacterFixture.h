#pragma once
// A running engine over the bundled content, stepped in sixteenths of a second: exact in binary,
// so every count of frames, and every wait of the characters' routines, ends on a known frame.

#include <filesystem>

#include "engine/assets/ResourceStore.h"
#include "engine/render/Material.h"
#include "support/EngineFixture.h"

namespace testsupport {

constexpr double kSixteenth = 1.0 / 16;

class CharacterTest : public EngineTest {
protected:
    CharacterTest() {
        engine.AddModule<engine::ResourcesModule>(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content");
    }

    // A bundled material as every object that names it shares it.
    static engine::Material& Shared(const char* path) {
        return *engine::Resources::Load<engine::Material>(path);
    }
    void StepSixteenth(int frames = 1) { engine.RunFrames(frames, kSixteenth); }
};

}  // namespace testsupport

#pragma once
// The lens set-up of a phone VR viewer, as the stereo view needs it. The defaults describe a
// common cardboard-style viewer (64 mm between the eyes and the lenses, 60° per eye, barrel
// coefficients 0.34 and 0.55); a viewer file overrides any of them:
//   { "eyeSeparation": 0.064, "fieldOfView": 60, "k1": 0.34, "k2": 0.55, "lensScale": 1.0 }

#include <filesystem>
#include <string>

#include "engine/reflection/Json.h"

namespace engine {

struct ViewerParams {
    // Distance between the two eye cameras, in metres.
    float eyeSeparation = 0.064f;
    // Vertical field of view of each eye, in degrees; 0 keeps the camera's own.
    float fieldOfView = 60.0f;
    // Radial distortion r' = r (1 + k1 r² + k2 r⁴), r measured from the lens centre in units of
    // half the eye view's height; the lens bends the picture back straight.
    float k1 = 0.34f;
    float k2 = 0.55f;
    // Scales the distorted picture so more (above 1) or less of each eye view shows.
    float lensScale = 1.0f;

    // Reads the fields a viewer file sets; false with `error` (naming the key) when one is not a
    // number in its range. Keys not given keep their current values.
    static bool FromJson(const Json& json, ViewerParams& out, std::string& error);
    // Reads a viewer file (at most 1 MiB of JSON, read like every JSON file of the engine) over
    // `out`; false with `error` naming the file and what is wrong, `out` untouched.
    static bool FromFile(const std::filesystem::path& file, ViewerParams& out, std::string& error);
};

}  // namespace engine

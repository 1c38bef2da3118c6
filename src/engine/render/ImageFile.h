#pragma once
// Shared by the texture and sprite asset kinds: a PNG or JPEG file decoded off the main thread.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/render/Texture.h"

namespace engine {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;  // bottom row first
};

// Reads and decodes an image file into a DecodedImage payload; null with `error` otherwise.
AssetPayload DecodeImageFile(const std::filesystem::path& file, std::string& error);

}  // namespace engine

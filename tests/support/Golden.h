#pragma once
// Comparing pictures drawn offscreen with committed golden pictures.
//
// Tolerance: llvmpipe draws the same on one machine, but versions round differently, so a picture
// matches its golden when no more than 0.5 % of its pixels differ by more than 24 levels in any
// channel and the mean difference stays under 1.5 levels. BRAMBLETON_UPDATE_GOLDENS=1 writes the
// pictures as the new goldens instead (look at them before committing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/backends/offscreen/ContactSheet.h"
#include "engine/render/Texture.h"

namespace testsupport {

using Pixels = std::vector<std::uint8_t>;  // RGBA, top row first

// How far two pictures of the same size are apart.
struct Difference {
    double mean = 0;      // per channel, in levels
    double farShare = 0;  // share of pixels with a channel more than 24 levels off
};

inline Difference Compare(const Pixels& a, const Pixels& b) {
    Difference d;
    if (a.size() != b.size() || a.empty()) return {255, 1};
    std::size_t far = 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        if (worst > 24) ++far;
    }
    d.mean = sum / static_cast<double>(a.size() / 4 * 3);
    d.farShare = static_cast<double>(far) / static_cast<double>(a.size() / 4);
    return d;
}

// Reads a PNG as RGBA, top row first; false when it is missing or broken.
// Copies a picture `panelWidth` x `height` into column `panel` of a strip of `panels` such
// pictures side by side (the strip grows to its full size on the first call).
inline void PastePanel(const Pixels& rgba, int panelWidth, int height, int panels, int panel, Pixels& strip) {
    const int width = panelWidth * panels;
    strip.resize(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgba.begin() + y * panelWidth * 4, panelWidth * 4, strip.begin() + (y * width + panel * panelWidth) * 4);
    }
}

inline bool ReadGolden(const std::filesystem::path& file, Pixels& rgba, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<engine::Color32> pixels;
    std::string error;
    if (!engine::Texture2D::Decode(bytes, width, height, pixels, error)) return false;
    // Textures keep the bottom row first; pictures are compared top row first.
    rgba.resize(pixels.size() * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const engine::Color32 p = pixels[static_cast<std::size_t>((height - 1 - y) * width + x)];
            const std::size_t i = static_cast<std::size_t>(y * width + x) * 4;
            rgba[i] = p.r;
            rgba[i + 1] = p.g;
            rgba[i + 2] = p.b;
            rgba[i + 3] = p.a;
        }
    }
    return true;
}

// Fails the test when `picture` does not match `folder`/`name`.png, leaving the picture drawn in
// the temporary folder to look at; writes it as the golden instead under BRAMBLETON_UPDATE_GOLDENS.
inline void ExpectGolden(const std::filesystem::path& folder, const std::string& name, const Pixels& picture,
                         int width, int height) {
    const std::filesystem::path file = folder / (name + ".png");
    if (std::getenv("BRAMBLETON_UPDATE_GOLDENS") != nullptr) {
        std::filesystem::create_directories(folder);
        std::string error;
        ASSERT_TRUE(engine::WritePng(file.string(), picture, width, height, error)) << error;
        return;
    }
    Pixels golden;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(ReadGolden(file, golden, w, h)) << "no golden picture " << file;
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const Difference d = Compare(picture, golden);
    if (d.farShare > 0.005 || d.mean > 1.5) {
        const std::filesystem::path got = std::filesystem::temp_directory_path() / (name + "-drawn.png");
        std::string error;
        engine::WritePng(got.string(), picture, width, height, error);
        ADD_FAILURE() << name << " differs from its golden: mean " << d.mean << " levels, "
                      << d.farShare * 100 << " % of pixels far off; the picture drawn is " << got;
    }
}

}  // namespace testsupport

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/backends/offscreen/ContactSheet.h"
#include "engine/render/Texture.h"
#include "support/TempContent.h"

namespace {

std::vector<std::uint8_t> Frame(int grey, int width = 64, int height = 36) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height) * 4, static_cast<std::uint8_t>(grey));
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

// The grey of each cell of a written sheet, left to right (the cells' centres on the first row).
std::vector<int> CellGreys(const std::filesystem::path& file, int cells) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0;
    int height = 0;
    std::vector<engine::Color32> pixels;
    std::string error;
    EXPECT_TRUE(engine::Texture2D::Decode(bytes, width, height, pixels, error)) << error;
    std::vector<int> greys;
    const int cell = (width - 6) / cells;
    for (int n = 0; n < cells && !pixels.empty(); ++n) {
        const int x = 6 + n * cell + cell / 2;
        greys.push_back(pixels[static_cast<std::size_t>(height / 2 * width + x)].r);
    }
    return greys;
}

TEST(ContactSheetTest, EachSceneShowsItsLastLookBeforeTheFadeToBlack) {
    testsupport::TempContent folder;
    engine::ContactSheet sheet(64, 4);
    // A scene fades in from black, is seen at full light (a brighter moment, then a calmer
    // one), then fades out: the calmer last look stands for it, not the black ends.
    for (const int grey : {0, 60, 200, 180, 90, 10}) sheet.AddCandidate(Frame(grey), 64, 36);
    sheet.EndScene();
    // A scene that never leaves the dark still gets its picture.
    for (const int grey : {0, 20, 30}) sheet.AddCandidate(Frame(grey), 64, 36);
    sheet.EndScene();
    sheet.EndScene();  // nothing offered since: no picture
    EXPECT_EQ(sheet.FrameCount(), 2);
    const auto file = folder.Root() / "sheet.png";
    std::string error;
    ASSERT_TRUE(sheet.Write(file.string(), error)) << error;
    EXPECT_EQ(CellGreys(file, 2), (std::vector<int>{180, 30}));
}

}  // namespace

/*
 * Collects shrunken frames of a run and lays them out as one PNG grid. Frames arrive either
 * directly through Add, or through AddCandidate, where they wait until EndScene moves one of them
 * into the same list that Write draws from. Candidates still pending when Write runs are not in
 * the sheet, so the last scene has to be ended first. Frames are shrunk on arrival and both Add
 * and AddCandidate thin their lists, which limits memory on long runs.
 */
#include "engine/backends/offscreen/ContactSheet.h"

#include <algorithm>
#include <fstream>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#include <stb_image_write.h>

namespace engine {

// The lower limits keep later divisions valid: Write divides by the column count, and a sheet
// holds at least one picture.
ContactSheet::ContactSheet(int thumbnailWidth, int columns, int maxFrames)
    : thumbnailWidth_(std::max(thumbnailWidth, 16)), columns_(std::max(columns, 1)), maxFrames_(std::max(maxFrames, 1)) {}

// Relies on the callers' checks that the size is positive and the buffer holds it. A frame is
// never enlarged, and its height follows the width: 1280 x 720 at a thumbnail width of 320 gives
// 720 * 320 / 1280 = 180.
ContactSheet::Thumbnail ContactSheet::Shrink(const std::vector<std::uint8_t>& rgba, int width, int height,
                                             int thumbnailWidth) {
    Thumbnail t;
    t.width = std::min(thumbnailWidth, width);
    // Multiplied before dividing, since the integer ratio alone would round to 0; very flat frames
    // still get one row.
    t.height = std::max(1, height * t.width / width);
    t.rgba.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4);
    stbir_resize_uint8(rgba.data(), width, height, 0, t.rgba.data(), t.width, t.height, 0, 4);
    // Alpha is left out, so the mean covers three channels per pixel.
    double sum = 0;
    for (std::size_t i = 0; i < t.rgba.size(); i += 4) sum += t.rgba[i] + t.rgba[i + 1] + t.rgba[i + 2];
    t.brightness = sum / (3.0 * static_cast<double>(t.rgba.size() / 4));
    return t;
}

void ContactSheet::Add(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return;
    }
    // With maxFrames_ at 24 the 49th thumbnail triggers the thinning, which leaves 25.
    thumbnails_.push_back(Shrink(rgba, width, height, thumbnailWidth_));
    // Too many: keep every other one, so the sheet still spans the whole run evenly.
    if (static_cast<int>(thumbnails_.size()) > maxFrames_ * 2) {
        std::vector<Thumbnail> kept;
        for (std::size_t i = 0; i < thumbnails_.size(); i += 2) kept.push_back(std::move(thumbnails_[i]));
        thumbnails_ = std::move(kept);
    }
}

void ContactSheet::AddCandidate(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return;
    }
    candidates_.push_back(Shrink(rgba, width, height, thumbnailWidth_));
    // A long scene keeps every other candidate, the newest always among them.
    constexpr std::size_t kMostCandidates = 64;
    if (candidates_.size() > kMostCandidates) {
        std::vector<Thumbnail> kept;
        // The start index has the parity of the last one: 65 candidates begin at 0 and keep 33, up
        // to index 64.
        for (std::size_t i = candidates_.size() % 2 == 0 ? 1 : 0; i < candidates_.size(); i += 2) {
            kept.push_back(std::move(candidates_[i]));
        }
        candidates_ = std::move(kept);
    }
}

// Does nothing for a scene without candidates, so calling it again adds no second picture.
void ContactSheet::EndScene() {
    if (candidates_.empty()) return;
    double brightest = 0;
    for (const Thumbnail& t : candidates_) brightest = std::max(brightest, t.brightness);
    // Walks back from the newest and stops at the brightest at the latest. With brightnesses 100,
    // 120, 110, 40 and 5 the limit is 102, so the 110 is taken and the fade is skipped.
    std::size_t chosen = candidates_.size() - 1;
    while (chosen > 0 && candidates_[chosen].brightness < 0.85 * brightest) --chosen;
    thumbnails_.push_back(std::move(candidates_[chosen]));
    candidates_.clear();
}

bool ContactSheet::Write(const std::string& path, std::string& error) const {
    if (thumbnails_.empty()) {
        error = "no frames were drawn";
        return false;
    }
    std::vector<const Thumbnail*> chosen;
    const std::size_t count = std::min(thumbnails_.size(), static_cast<std::size_t>(maxFrames_));
    for (std::size_t i = 0; i < count; ++i) {
        // Spreads the picks from the first to the last thumbnail: with 30 stored and 24 shown, i =
        // 23 gives 23 * 29 / 23 = 29. A single pick is handled apart, as count - 1 would be zero.
        const std::size_t index = count == 1 ? 0 : i * (thumbnails_.size() - 1) / (count - 1);
        chosen.push_back(&thumbnails_[index]);
    }
    constexpr int kGap = 6;
    int cellW = 0;
    int cellH = 0;
    for (const Thumbnail* t : chosen) {
        cellW = std::max(cellW, t->width);
        cellH = std::max(cellH, t->height);
    }
    const int columns = std::min(columns_, static_cast<int>(chosen.size()));
    // Rounded up, so ten pictures in four columns take (10 + 3) / 4 = 3 rows.
    const int rows = (static_cast<int>(chosen.size()) + columns - 1) / columns;
    const int width = columns * (cellW + kGap) + kGap;
    const int height = rows * (cellH + kGap) + kGap;
    // Cells are as large as the largest picture, so the opaque background filled in here shows in
    // the gaps, beside smaller pictures and in unused cells.
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = 34;
        sheet[i + 1] = 30;
        sheet[i + 2] = 28;
        sheet[i + 3] = 255;
    }
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        const Thumbnail& t = *chosen[n];
        const int x0 = kGap + static_cast<int>(n % static_cast<std::size_t>(columns)) * (cellW + kGap);
        const int y0 = kGap + static_cast<int>(n / static_cast<std::size_t>(columns)) * (cellH + kGap);
        for (int y = 0; y < t.height; ++y) {
            const auto* src = t.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) * 4;
            auto* dst = sheet.data() + (static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x0)) * 4;
            // Copied row by row because a sheet row is longer than a thumbnail row.
            std::copy(src, src + static_cast<std::ptrdiff_t>(t.width) * 4, dst);
        }
    }
    return WritePng(path, sheet, width, height, error);
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // Appends, so the encoder may deliver its output in several pieces.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* begin = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), begin, begin + size);
    };
    if (stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4) == 0) {
        error = "cannot encode a PNG picture for '" + path + "'";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed, so this check reports that as
    // well.
    if (!file) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace engine

#pragma once
// One picture of many frames of a run: small copies of up to `maxFrames` of them, chosen
// evenly over the run, in rows of `columns`, on a dark background.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class ContactSheet {
public:
    ContactSheet(int thumbnailWidth = 320, int columns = 4, int maxFrames = 24);
    // Keeps a small copy of a frame (RGBA, top row first).
    void Add(const std::vector<std::uint8_t>& rgba, int width, int height);
    int FrameCount() const { return static_cast<int>(thumbnails_.size()); }
    // One picture per scene instead: frames offered while a scene plays are candidates, and
    // EndScene keeps the latest one that is nearly as bright as the scene's brightest (the last
    // look at the scene before its fade to black), dropping the rest.
    void AddCandidate(const std::vector<std::uint8_t>& rgba, int width, int height);
    void EndScene();
    // Writes the sheet as a PNG file; false with `error` when there is nothing to show or the
    // file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

private:
    struct Thumbnail {
        std::vector<std::uint8_t> rgba;
        int width = 0;
        int height = 0;
        double brightness = 0;  // mean of the colour channels, 0..255
    };
    static Thumbnail Shrink(const std::vector<std::uint8_t>& rgba, int width, int height, int thumbnailWidth);
    std::vector<Thumbnail> candidates_;
    int thumbnailWidth_;
    int columns_;
    int maxFrames_;
    std::vector<Thumbnail> thumbnails_;
};

// Writes RGBA pixels (top row first) as a PNG file; false with `error` when it cannot.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error);

}  // namespace engine

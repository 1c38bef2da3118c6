#pragma once
// Films through Debian's ffmpeg: frames are piped to it raw (RGBA, top row first) while a run
// goes, and the run's mixed sound is added at the end. ffmpeg is started directly with its
// arguments (never through a shell), and the paths handed to it are marked as files, so no
// name can turn into an option or a protocol.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

class FilmEncoder {
public:
    FilmEncoder() = default;
    ~FilmEncoder();
    FilmEncoder(const FilmEncoder&) = delete;
    FilmEncoder& operator=(const FilmEncoder&) = delete;

    // Starts encoding `width` x `height` frames at `fps` into the video file `videoPath` (no
    // sound yet). False with `error` when ffmpeg cannot be started.
    bool Begin(const std::string& videoPath, int width, int height, int fps, std::string& error);
    // Hands one frame over; false with `error` once ffmpeg has stopped taking frames.
    bool AddFrame(const std::vector<std::uint8_t>& rgba, std::string& error);
    // Waits for the video to be written; false with `error` when ffmpeg failed.
    bool End(std::string& error);
    int FramesWritten() const { return frames_; }

    // Puts a video and a WAV sound track together into `outputPath` (H.264 and AAC in MP4).
    static bool Mux(const std::string& videoPath, const std::string& wavPath, const std::string& outputPath,
                    std::string& error);
    // Runs ffmpeg with these arguments (after the program name) and waits; false with `error`
    // (its exit status) when it does not succeed.
    static bool Run(const std::vector<std::string>& arguments, std::string& error);
    // A path as ffmpeg must read it: always a file, whatever its first characters.
    static std::string FileArgument(const std::string& path);

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::size_t frameBytes_ = 0;
    int frames_ = 0;
};

}  // namespace engine

/*
 * Runs ffmpeg as a child process, either fed with raw frames through a pipe or started once on
 * existing files. Begin spawns it and keeps the pipe's write end and the process id, AddFrame
 * writes whole frames into the pipe, and End closes the pipe and waits for the exit status. Mux
 * goes through Run, which needs no open film and touches none of an encoder's state.
 */
#include "engine/backends/offscreen/FilmEncoder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace engine {
namespace {

// Starts ffmpeg with `arguments`; with `input` it gets a pipe for its standard input.
bool Spawn(const std::vector<std::string>& arguments, int* input, pid_t& pid, std::string& error) {
    // Holds bare pointers into `program` and `copies`, so both must stay alive and unchanged until
    // the spawn. The list ends with a null pointer, as the call requires.
    std::vector<char*> argv;
    std::string program = "ffmpeg";
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (input != nullptr) {
        if (pipe(fds) != 0) {
            error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Without this the child would hold a write end of its own input and never see it end.
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    const int result = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the child may keep the read end; otherwise writing after ffmpeg has quit could block on
    // a full pipe instead of failing.
    if (input != nullptr) close(fds[0]);
    if (result != 0) {
        if (input != nullptr) close(fds[1]);
        // The spawn call returns its error number, so `result` is used here and not errno.
        error = std::string("cannot start ffmpeg (install the ffmpeg package): ") + std::strerror(result);
        pid = -1;
        return false;
    }
    if (input != nullptr) *input = fds[1];
    return true;
}

// Collects the child's exit status, waiting again when a signal interrupts the call. Only a normal
// exit with status 0 counts as success.
bool Wait(pid_t pid, std::string& error) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("lost track of ffmpeg: ") + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = WIFEXITED(status) ? "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status))
                              : std::string("ffmpeg was stopped by a signal");
    return false;
}

}  // namespace

// For example, "-a.mp4" in the folder /tmp becomes "file:/tmp/-a.mp4", which no longer starts with
// a dash.
std::string FilmEncoder::FileArgument(const std::string& path) {
    return "file:" + std::filesystem::absolute(path).string();
}

FilmEncoder::~FilmEncoder() {
    std::string ignored;
    if (pid_ > 0) End(ignored);
}

// Ignoring SIGPIPE affects the whole process, and End does not restore the earlier handling.
bool FilmEncoder::Begin(const std::string& videoPath, int width, int height, int fps, std::string& error) {
    // A stopped ffmpeg must show as a failed write here, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    frameBytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Raw video has no header, so the pixel format, size and rate stand before "-i", where they
    // describe the input. The second "-pix_fmt" applies to the output.
    const std::vector<std::string> arguments = {
        "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
        "-s", std::to_string(width) + "x" + std::to_string(height), "-r", std::to_string(fps), "-i", "pipe:0",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", FileArgument(videoPath)};
    return Spawn(arguments, &pipe_, pid_, error);
}

bool FilmEncoder::AddFrame(const std::vector<std::uint8_t>& rgba, std::string& error) {
    if (pipe_ < 0 || rgba.size() != frameBytes_) {
        error = pipe_ < 0 ? "ffmpeg is not running" : "a frame of the wrong size";
        return false;
    }
    std::size_t written = 0;
    // A pipe may accept only part of a frame: one of 1280 x 720 has 3,686,400 bytes. The loop goes
    // on from what was taken, and the frame is counted once it is complete.
    while (written < rgba.size()) {
        const ssize_t n = write(pipe_, rgba.data() + written, rgba.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    ++frames_;
    return true;
}

bool FilmEncoder::End(std::string& error) {
    // Closed before waiting, because the end of input is what makes ffmpeg finish the file;
    // waiting first would hang.
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    if (pid_ <= 0) return false;
    const pid_t pid = pid_;
    // Forgotten before the wait, so the destructor does not wait for the same process again.
    pid_ = -1;
    return Wait(pid, error);
}

bool FilmEncoder::Run(const std::vector<std::string>& arguments, std::string& error) {
    pid_t pid = -1;
    if (!Spawn(arguments, nullptr, pid, error)) return false;
    return Wait(pid, error);
}

// The picture stream is copied without encoding it again; only the sound is encoded.
bool FilmEncoder::Mux(const std::string& videoPath, const std::string& wavPath, const std::string& outputPath,
                      std::string& error) {
    return Run({"-hide_banner", "-loglevel", "error", "-y", "-i", FileArgument(videoPath), "-i", FileArgument(wavPath),
                "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "160k", "-movflags",
                "+faststart", FileArgument(outputPath)},
               error);
}

}  // namespace engine

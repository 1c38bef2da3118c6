#include "engine/device/SystemUrlOpener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/log/Log.h"

extern char** environ;

namespace engine {
namespace {

// The opener program usually hands the link to a browser and exits at once; waiting for it
// on a background thread reaps it without ever holding up a frame.
void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: reap it now if it is already done; otherwise it stays a zombie
        // until the game exits, which is harmless.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
}

}  // namespace

bool OpenUrlWithSystem(const std::string& url, const std::string& program) {
    std::string programArg = program;
    std::string urlArg = url;
    char* argv[] = {programArg.data(), urlArg.data(), nullptr};

    // The child must not inherit signals the game blocks, or the opener could hang on them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, programArg.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        Log::Warning("Could not start '" + program + "' to open a link (" + std::strerror(error) +
                     "); install it (xdg-utils) or open the link by hand");
        return false;
    }
    ReapInBackground(pid);
    return true;
}

}  // namespace engine

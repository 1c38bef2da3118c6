/*
 * Keeps typed values in a map in memory and mirrors them to one JSON file. Opening a store reads
 * that file once and clears leftovers of interrupted writes; setters and deletions then alter the
 * map and mark it changed. Two flags steer writing: one says the file is behind the map, the other
 * that something changed since the last attempt, so a failing disk is not tried again each frame.
 * A write goes to a temporary file that is flushed and then renamed over the real one. Nothing
 * here takes a lock, so calls on one store must not overlap across threads.
 */
#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/core/NumberChars.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

constexpr const char* kFileName = "settings.json";
constexpr const char* kTemporaryPrefix = "settings.json.tmp-";
// Larger files are not something this store wrote; reading them would only waste memory.
constexpr std::size_t kMaxSettingsFileBytes = 16u << 20;

// Comparing the held types first means int 1 and float 1 count as different, and it keeps std::get
// below from throwing on a mismatched type.
bool SameValue(const SettingValue& a, const SettingValue& b) {
    if (a.index() != b.index()) return false;
    // Bitwise, so that storing -0 over 0 counts as a change and reaches the file.
    if (const float* f = std::get_if<float>(&a)) {
        return BitCast<std::uint32_t>(*f) == BitCast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

enum class ReadStatus { Ok, Missing, Failed, TooLarge };

// Appends the file's bytes to `text`. `error` is set only for Missing and Failed, and after Failed
// or TooLarge `text` may hold just the beginning of the file.
ReadStatus ReadWholeFile(const std::filesystem::path& path, std::string& text, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    ReadStatus status = ReadStatus::Ok;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any byte arrives; that is no error, so the read
        // is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            status = ReadStatus::Failed;
            break;
        }
        if (got == 0) break;
        // Checked before appending, so `text` never grows past the limit; a file of exactly
        // 16777216 bytes is still accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxSettingsFileBytes) {
            status = ReadStatus::TooLarge;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return status;
}

// One write call may take only part of the text, so the loop continues from `done` until all of it
// is handed over.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore() = default;

// `file_` is built from `folder_`, not from the moved-out parameter, which relies on `folder_`
// being declared first in the class.
SettingsStore::SettingsStore(std::filesystem::path folder)
    : folder_(std::move(folder)), file_(folder_ / kFileName) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        Log::Warning("settings: could not make the folder " + folder_.string() + " (" + ec.message() +
                     "); the defaults apply and changes may not be kept; check the folder's permissions");
        return;
    }
    Load();
    RemoveStaleTemporaryFiles();
}

SettingsStore::~SettingsStore() {
    // Tests `dirty_` rather than the per-attempt flag, so changes whose last write failed get one
    // more try.
    if (dirty_) Save();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // There is no conversion between types: a key holding float 2.0 gives the default here, not 2.
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
    Put(key, value);
}
void SettingsStore::SetFloat(std::string_view key, float value) {
    Put(key, value);
}
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    // The explicit copy is needed because a string_view does not convert to std::string
    // implicitly.
    Put(key, std::string(value));
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    // Copied before the erase, which destroys the stored key that the listener is still to be told
    // about.
    const std::string removed = it->first;
    values_.erase(it);
    Changed(removed);
}

void SettingsStore::DeleteAll() {
    SettingValues removed;
    // The map is emptied before listeners run, so they see no old values and may store new ones
    // without disturbing this loop. An already empty store reports nothing and stays unchanged.
    removed.swap(values_);
    for (const auto& [key, value] : removed)
        Changed(key);
}

// The setters all end here. The checks match those of IsStorableSetting, which the file writer
// uses to leave entries out, so a value accepted here is not silently missing from the file.
void SettingsStore::Put(std::string_view key, SettingValue value) {
    if (key.empty()) {
        Log::Warning("settings: a value with an empty key was refused; give every setting a name");
        return;
    }
    if (!IsValidUtf8(key)) {
        Log::Warning("settings: a key that is not valid UTF-8 was refused; name settings with UTF-8 text");
        return;
    }
    if (const float* f = std::get_if<float>(&value); f != nullptr && !std::isfinite(*f)) {
        Log::Warning("settings: the float for '" + std::string(key) +
                     "' is not finite and was not stored; store a finite number");
        return;
    }
    if (const std::string* s = std::get_if<std::string>(&value); s != nullptr && !IsValidUtf8(*s)) {
        Log::Warning("settings: the text for '" + std::string(key) +
                     "' is not valid UTF-8 and was not stored; store UTF-8 text");
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (SameValue(it->second, value)) return;  // unchanged values cost no write
        it->second = std::move(value);
    } else {
        it = values_.emplace(std::string(key), std::move(value)).first;
    }
    Changed(it->first);
}

// Both flags are set before the listener runs, so a Save called from inside it writes this change
// and leaves the flags cleared.
void SettingsStore::Changed(const std::string& key) {
    dirty_ = true;
    changedSinceAttempt_ = true;
    if (onChanged) onChanged(key);
}

bool SettingsStore::Save() {
    if (!dirty_) return true;
    // Cleared before the attempt, whatever its outcome: after a failure `dirty_` stays true, yet
    // WritePendingChanges waits for another change.
    changedSinceAttempt_ = false;
    if (!IsPersistent()) {
        dirty_ = false;
        return true;
    }
    if (!WriteFile()) return false;
    // Cleared before `onWritten` runs, so a setting changed by that listener is still marked as
    // unwritten.
    dirty_ = false;
    ++writeCount_;
    if (onWritten) onWritten();
    return true;
}

void SettingsStore::WritePendingChanges() {
    if (changedSinceAttempt_) Save();
}

// Fills the map directly instead of through Put, so loading neither tells listeners nor marks the
// store as changed.
void SettingsStore::Load() {
    std::string text;
    int error = 0;
    const ReadStatus status = ReadWholeFile(file_, text, error);
    if (status == ReadStatus::Missing) return;
    if (status == ReadStatus::Failed) {
        Log::Warning("settings: could not read " + file_.string() + " (" + ErrnoText(error) +
                     "); the defaults apply; check the file's permissions");
        return;
    }
    SettingsParseResult parsed;
    if (status == ReadStatus::TooLarge) {
        // `ok` is false by default, so an oversized file takes the same path as a damaged one
        // below.
        parsed.error = "it is larger than any settings file";
    } else {
        parsed = ParseSettingsFile(text);
    }
    if (!parsed.ok) {
        std::filesystem::path aside = file_;
        aside += ".corrupt";
        std::error_code ec;
        std::filesystem::rename(file_, aside, ec);  // replaces an older one
        if (ec) {
            Log::Warning("settings: " + file_.string() + " is damaged (" + parsed.error +
                         ") and could not be moved aside (" + ec.message() +
                         "); the defaults apply and the next change replaces it");
        } else {
            Log::Warning("settings: " + file_.string() + " is damaged (" + parsed.error +
                         "); it was moved to " + aside.string() + " and the defaults apply");
        }
        return;
    }
    values_ = std::move(parsed.values);
    if (!parsed.skippedKeys.empty()) {
        std::string keys;
        constexpr std::size_t kListed = 3;
        // Names at most three keys: skipped keys a, b, c and d give 'a', 'b', 'c', ... in the
        // warning.
        for (std::size_t i = 0; i < parsed.skippedKeys.size() && i < kListed; ++i) {
            keys += (i == 0 ? "'" : ", '") + parsed.skippedKeys[i] + "'";
        }
        if (parsed.skippedKeys.size() > kListed) keys += ", ...";
        Log::Warning("settings: " + file_.string() + " holds " + std::to_string(parsed.skippedKeys.size()) +
                     " entries of a type this version does not know (" + keys +
                     "); they were skipped and are dropped at the next write");
    }
}

// A write killed midway leaves its temporary file behind; remove those of processes that are gone.
void SettingsStore::RemoveStaleTemporaryFiles() {
    const std::string_view prefix = kTemporaryPrefix;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder_, ec);
    // An increment that fails sets `ec` and ends the loop; the cleanup is best effort and reports
    // nothing.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        // The whole rest of the name must be a positive number: a suffix of 12x stops at x and is
        // left alone. Zero and negative numbers must not reach kill, where they address groups of
        // processes.
        if (end == nullptr || *end != '\0' || pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        // Signal 0 delivers nothing and only tests for existence. Errors other than ESRCH, such as
        // EPERM for another user's process, do not prove the writer is gone, so its file is kept.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer still runs
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

bool SettingsStore::WriteFile() {
    const std::string text = WriteSettingsFile(values_);
    // Placed in the same folder because rename cannot cross file systems; the process id keeps two
    // running processes from writing to the same temporary file.
    const std::filesystem::path temporary = folder_ / (kTemporaryPrefix + std::to_string(::getpid()));
    std::string failure;
    int error = 0;

    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);  // the folder may have been removed while running
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        failure = "could not create " + temporary.string();
    } else {
        // Each step runs only if the ones before it succeeded, and the flush must precede the
        // rename, or a power loss could leave the final name on incomplete data.
        if (!WriteAll(fd, text)) {
            error = errno;
            failure = "could not write " + temporary.string();
        } else if (::fsync(fd) != 0) {
            error = errno;
            failure = "could not flush " + temporary.string();
        }
        // The descriptor is closed in either case, but an earlier failure keeps its own message
        // and error code.
        if (::close(fd) != 0 && failure.empty()) {
            error = errno;
            failure = "could not close " + temporary.string();
        }
        if (failure.empty() && ::rename(temporary.c_str(), file_.c_str()) != 0) {
            error = errno;
            failure = "could not rename " + temporary.string() + " over " + file_.string();
        }
        // `error` was saved before this call, which may itself change errno.
        if (!failure.empty()) ::unlink(temporary.c_str());
    }

    if (!failure.empty()) {
        // Only the first of a run of failures is logged; a later success clears `failing_`, so a
        // new run warns again.
        if (!failing_) {
            Log::Warning("settings: " + failure + " (" + ErrnoText(error) +
                         "); changes are kept in memory and written after the next change; "
                         "check the folder's free space and permissions");
        }
        failing_ = true;
        return false;
    }

    // The rename is durable only once the folder is flushed. Some file systems cannot flush a
    // folder; the file is then as safe as that system makes it, so this is not a failure.
    const int folderFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    if (failing_) Log::Info("settings: " + file_.string() + " is written again");
    failing_ = false;
    return true;
}

std::filesystem::path DefaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory convention says.
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "brambleton";
    }
    // HOME comes first and the user database is asked only when it is unset or empty.
    const char* home = std::getenv("HOME");
    std::filesystem::path homePath;
    if (home != nullptr && *home != '\0') {
        homePath = home;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        homePath = entry->pw_dir;
    }
    if (homePath.empty()) return std::filesystem::path("brambleton-data");  // no home: the working folder
    return homePath / ".local" / "share" / "brambleton";
}

}  // namespace engine

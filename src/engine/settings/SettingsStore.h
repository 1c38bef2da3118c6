#pragma once
// Stored settings: a few named values the game keeps between runs (the chosen
// language, whether this is the first opening, slider positions). A store keeps
// them in memory and, when it has a folder, in <folder>/settings.json.
//
// Writing replaces the file atomically: the text goes to settings.json.tmp-<pid>
// in the same folder, is flushed to disk, renamed over settings.json, and then the
// folder itself is flushed. A crash at any moment leaves either the previous file
// or the new one, never a mix. A damaged file is moved aside to
// settings.json.corrupt and the store starts empty, so the game always starts.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/settings/SettingsFile.h"

namespace engine {

class SettingsStore {
public:
    // A store kept in memory only; it never touches the disk.
    SettingsStore();
    // Opens the store kept in `folder`/settings.json, making the folder if it is missing.
    // A missing file gives an empty store; a damaged one is moved aside with a warning.
    explicit SettingsStore(std::filesystem::path folder);
    // Writes changes not yet written.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The integer stored under `key`, or `defaultValue` when none is (or the key holds another type).
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // The float stored under `key`, or `defaultValue` when none is (or the key holds another type).
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    // The text stored under `key`, or `defaultValue` when none is (or the key holds another type).
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Stores an integer under `key`, replacing a value of any type. Empty keys are refused.
    void SetInt(std::string_view key, int value);
    // Stores a float under `key`, replacing a value of any type. Non-finite floats are refused.
    void SetFloat(std::string_view key, float value);
    // Stores UTF-8 text under `key`, replacing a value of any type. Invalid UTF-8 is refused.
    void SetString(std::string_view key, std::string_view value);

    // Whether a value of any type is stored under `key`.
    bool HasKey(std::string_view key) const;
    // Removes the value under `key`, if any.
    void DeleteKey(std::string_view key);
    // Removes every value.
    void DeleteAll();

    // Writes the file now if anything changed since the last successful write, retrying a
    // write that failed. False when the write failed (a warning says why).
    bool Save();
    // Writes the file if something changed since the last attempt; a failed write is not
    // retried every frame, only after the next change or a Save.
    void WritePendingChanges();

    // Whether there are changes not yet written.
    bool IsDirty() const { return dirty_; }
    // Whether the store has a file (false for the in-memory store).
    bool IsPersistent() const { return !file_.empty(); }
    // The settings file; empty for the in-memory store.
    const std::filesystem::path& FilePath() const { return file_; }
    // All stored values, in key order.
    const SettingValues& Values() const { return values_; }
    // How many times the file was written since the store was opened.
    int WriteCount() const { return writeCount_; }

    // Told the key of every value set to something new or deleted.
    std::function<void(const std::string& key)> onChanged;
    // Told after every successful write of the file.
    std::function<void()> onWritten;

private:
    void Put(std::string_view key, SettingValue value);
    void Changed(const std::string& key);
    void Load();
    void RemoveStaleTemporaryFiles();
    bool WriteFile();

    SettingValues values_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    bool dirty_ = false;
    bool changedSinceAttempt_ = false;
    bool failing_ = false;  // the last write failed and was reported
    int writeCount_ = 0;
};

// Where settings live unless told otherwise: $XDG_DATA_HOME/brambleton when that is an
// absolute path, else $HOME/.local/share/brambleton.
std::filesystem::path DefaultDataDirectory();

}  // namespace engine

#pragma once
// The functions the browser's side of the web backend offers (brambleton.js), and small
// C++ wrappers over the ones that pass text.

#include <optional>
#include <string>

extern "C" {
int brambleton_audio_open();
int brambleton_audio_running();
int brambleton_audio_queued();
int brambleton_audio_underruns();
void brambleton_audio_clear();
int brambleton_audio_queue(const float* samples, int frames);
int brambleton_mic_open();
int brambleton_mic_state();
void brambleton_mic_close();
int brambleton_mic_read(float* out, int max);
char* brambleton_storage_get(const char* key);
int brambleton_storage_set(const char* key, const char* value);
char* brambleton_browser_language();
int brambleton_take_back_presses();
int brambleton_take_viewer_toggles();
void brambleton_history_start();
void brambleton_viewer_shown(int on);
int brambleton_open_url(const char* url);
int brambleton_screen_angle();
void brambleton_page_start();
void brambleton_frame_done(double stepMs, double drawMs);
}

namespace engine::web {

// What the browser's microphone is doing (brambleton_mic_state).
enum class MicrophoneState { NotAsked = 0, Asking = 1, Running = 2, Refused = 3, Unavailable = 4 };

// The text the browser keeps under `key` (localStorage), if any.
std::optional<std::string> StorageGet(const std::string& key);
// Keeps `value` under `key`; false when the browser refuses (storage full or switched off).
bool StorageSet(const std::string& key, const std::string& value);
// The browser's first language, as a BCP 47 tag ("de-CH").
std::string BrowserLanguageTag();
// The device's language name for a BCP 47 tag, as a phone reports its system language ("it-IT"
// is "Italian"); "Unknown" for a language without a name there. Whether the story speaks it is
// the menu's start-up choice to decide.
std::string LanguageNameForTag(const std::string& tag);

}  // namespace engine::web

/*
 * Runs the engine inside a browser page: it opens the canvas, builds the modules and advances one
 * step for each call of the browser's frame loop. Start does the set-up in a fixed order, and the
 * loop is installed only when it succeeds. Browser events arrive between frames through static
 * callbacks, which get the player back from their user pointer and mostly push events into the
 * input module. Each frame reports the head, steps the engine, hands over the sound and then
 * draws. Settings live in a file in the page's memory and are mirrored to the browser's storage.
 */
#include "engine/backends/web/WebPlayer.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <variant>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/backends/headless/AppStart.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/backends/headless/StoryLanguage.h"
#include "engine/backends/web/WebAudio.h"
#include "engine/backends/web/WebBrowser.h"
#include "engine/backends/web/WebHead.h"
#include "engine/backends/web/WebView.h"
#include "engine/render/gpu/ViewerCloseControl.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/InputModule.h"
#include "engine/log/Log.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/settings/SettingsStore.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"
#include "engine/xr/XRModule.h"

namespace engine::web {
namespace {

// In seconds. After a long gap between frames the story advances by no more than this: 3 s away
// counts as 0.25 s.
constexpr double kMaxDelta = 0.25;
constexpr float kDegreesPerPixel = 0.25f;
// The left mouse button also plays a touch with this id. Real fingers are numbered from 1, so the
// two cannot collide.
constexpr int kMouseFinger = 0;

// DOM key names (KeyboardEvent.key) to the engine's keys.
KeyCode KeyFromDom(std::string_view key) {
    // Letters and digits are found by their offset from the first key of their run: 'c' and 'C'
    // both give A plus 2. This relies on KeyCode numbering each run in sequence. Any other single
    // character except the space ends as None.
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
        if (c == ' ') return KeyCode::Space;
    }
    // The DOM name does not tell left from right, so either Shift key arrives as LeftShift, and
    // Control and Alt likewise.
    constexpr std::pair<std::string_view, KeyCode> kNamed[] = {
        {"Escape", KeyCode::Escape},
        {"GoBack", KeyCode::Escape},
        {"Enter", KeyCode::Return},
        {"Tab", KeyCode::Tab},
        {"Backspace", KeyCode::Backspace},
        {"Delete", KeyCode::Delete},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"PageUp", KeyCode::PageUp},
        {"PageDown", KeyCode::PageDown},
        {"ArrowUp", KeyCode::UpArrow},
        {"ArrowDown", KeyCode::DownArrow},
        {"ArrowLeft", KeyCode::LeftArrow},
        {"ArrowRight", KeyCode::RightArrow},
        {"Shift", KeyCode::LeftShift},
        {"Control", KeyCode::LeftControl},
        {"Alt", KeyCode::LeftAlt},
        {"F1", KeyCode::F1},
        {"F2", KeyCode::F2},
        {"F3", KeyCode::F3},
        {"F4", KeyCode::F4},
        {"F5", KeyCode::F5},
    };
    for (const auto& [name, code] : kNamed) {
        if (key == name) return code;
    }
    return KeyCode::None;
}

// Holds the engine, the speaker and the view together. The browser callbacks, the frame loop and
// the mixer's sink all keep its raw address, so it must neither move nor be destroyed while they
// are installed.
class Player {
public:
    explicit Player(const WebPlayOptions& options) : options_(options), view_(options.viewer) {}

    int Start();
    void Frame();

private:
    bool OpenCanvas();
    bool SetUpEngine();
    void RestoreSettings();
    void KeepSettings();
    void InstallCallbacks();
    void UpdateCanvasSize();
    Vector2 ToEngine(double cssX, double cssY) const;
    bool Stereo() const;
    void ToggleViewer();
    void PressBack();

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL OnOrientation(int type, const EmscriptenDeviceOrientationEvent* event, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);

    WebPlayOptions options_;
    // Declared before engine_ and therefore destroyed after it: the sink given to the engine's
    // mixer writes into this object.
    WebAudioOutput speaker_;
    std::unique_ptr<Engine> engine_;
    // This and the next two pointers are borrowed from engine_ and stay null until SetUpEngine
    // adds their modules.
    InputModule* input_ = nullptr;
    DeviceModule* device_ = nullptr;
    WebHead* head_ = nullptr;
    WebView view_;
    std::string startScene_;
    // The browser's touch identifier to the engine's finger id, with an entry only while that
    // finger is down.
    std::map<long, int> fingers_;
    struct PagePoint {
        double x = 0;
        double y = 0;
    };
    std::map<long, PagePoint> touchAt_;  // where each finger was last, on the page
    int width_ = 0;                      // the canvas's drawing buffer
    int height_ = 0;
    double cssWidth_ = 0;  // its size on the page
    double cssHeight_ = 0;
    // Milliseconds from emscripten_get_now at the previous frame; Frame divides by 1000 to get
    // seconds.
    double last_ = 0;
    std::int64_t frames_ = 0;
    // True from a left press that began a touch until its release, so moves and the final TouchEnd
    // are sent only for a touch the engine knows.
    bool dragging_ = false;
};

bool Player::OpenCanvas() {
    if (!MakeCanvasContextCurrent()) {
        std::cerr << "brambleton: this browser offers no WebGL 2 (the story needs it)\n";
        return false;
    }
    std::string error;
    if (!view_.Initialize(error)) {
        std::cerr << "brambleton: " << error << "\n";
        return false;
    }
    UpdateCanvasSize();
    return true;
}

void Player::UpdateCanvasSize() {
    emscripten_get_element_css_size(kCanvas, &cssWidth_, &cssHeight_);
    emscripten_get_canvas_element_size(kCanvas, &width_, &height_);
    // The first call, from OpenCanvas, comes before the device module exists; SetUpEngine calls
    // again once it does.
    if (device_ != nullptr) device_->SetScreenSize(width_, height_);
}

// With a canvas of 800x400 on the page and a buffer of 1600x800, the page point (100, 50) becomes
// (200, 700): doubled, then 800 - 100 measured from the bottom. A canvas without a size on the
// page uses a scale of 1, which avoids a division by zero.
Vector2 Player::ToEngine(double cssX, double cssY) const {
    // Page pixels to drawing-buffer pixels, origin bottom left, y up.
    const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1.0;
    const double sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1.0;
    return {static_cast<float>(cssX * sx), static_cast<float>(height_ - cssY * sy)};
}

// Must run before the settings module is added, so that the file is already in place. On a first
// visit nothing is stored and no file is written here.
void Player::RestoreSettings() {
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDirectory, ec);
    const std::optional<std::string> stored = StorageGet(options_.storageKey);
    if (!stored) return;
    // The settings store reads its file as on any other platform, and so judges its contents.
    std::ofstream file(options_.dataDirectory / "settings.json", std::ios::binary | std::ios::trunc);
    file << *stored;
}

// Copies the whole file rather than the changed key. If the file cannot be opened, the text
// already in the browser's storage stays as it was.
void Player::KeepSettings() {
    std::ifstream file(options_.dataDirectory / "settings.json", std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    if (!StorageSet(options_.storageKey, text.str()))
        Log::Warning(
            "The browser does not keep the settings (its storage is full or switched off); they last until "
            "the page closes");
}

// The start scene is checked early, so a wrong name fails before the remaining modules are
// installed, but it is loaded last, after the language is applied and AppStart has run. A false
// return has already printed its reason.
bool Player::SetUpEngine() {
    RestoreSettings();
    engine_ = std::make_unique<Engine>();
    engine_->AddModule<TraceModule>(options_.trace ? "/dev/stdout" : "");
    input_ = &engine_->AddModule<InputModule>();
    device_ = &engine_->AddModule<DeviceModule>();
    // A phone's browser: its back key is the browser's back, which the story hears as Escape.
    device_->SetPlatform(Platform::Android);
    device_->SetSupportsGyroscope(true);
    const std::string tag = BrowserLanguageTag();
    // A language given in the options replaces the browser's here and is also requested from
    // StoryLanguage below, so the device and the story agree.
    device_->SetSystemLanguageName(options_.language.empty() ? LanguageNameForTag(tag) : options_.language);
    device_->SetUrlOpener([](const std::string& url) {
        if (brambleton_open_url(url.c_str()) == 0)
            Log::Warning("The browser did not open the link (a pop-up blocker?); open it by hand: " + url);
    });
    UpdateCanvasSize();

    auto& settings = engine_->AddModule<SettingsModule>(options_.dataDirectory);
    // The settings store writes its file atomically in the page's memory; each write is then
    // kept in the browser's storage, read back at the next visit.
    settings.Store().onWritten = [this] {
        Trace::Record("settings-written");
        KeepSettings();
    };
    settings.Store().onChanged = [&settings](const std::string& key) {
        Json fields{{"key", key}};
        // The value is a variant, and the visit stores it in the JSON with its own type. A key
        // that is no longer among the values is traced without one.
        const auto& values = settings.Store().Values();
        if (auto it = values.find(key); it != values.end())
            std::visit([&](const auto& v) { fields["value"] = v; }, it->second);
        Trace::Record("setting-changed", std::move(fields));
    };
    engine_->AddModule<ResourcesModule>(options_.content);
    auto& scenes = engine_->AddModule<SceneManager>();
    scenes.SetDeterministic(false);
    scenes.sceneLoaded += [](Scene& scene, LoadSceneMode mode) {
        Trace::Record("scene-loaded", Json{{"scene", scene.Name()},
                                           {"mode", mode == LoadSceneMode::Single ? "single" : "additive"}});
    };
    if (!scenes.SceneExists(startScene_)) {
        std::cerr << "brambleton: there is no scene '" << startScene_ << "' in the page's content\n";
        return false;
    }
    std::string error;
    if (!HeadlessModules::InstallAll(*engine_, HeadlessSetup{}, error)) {
        std::cerr << "brambleton: " << error << "\n";
        return false;
    }
    if (auto* mixer = engine_->GetModule<AudioMixer>()) {
        mixer->SetDeterministic(false);
        // A speaker that failed to open gets no sink, and the story goes on without sound.
        if (speaker_.IsOpen()) {
            mixer->SetOutputSink(
                [this](const float* samples, int frames) { speaker_.Queue(samples, frames); });
        }
    }
    if (auto* microphones = engine_->GetModule<MicrophoneModule>()) {
        // A microphone that cannot be added costs only a warning and does not stop the start.
        if (!microphones->AddCaptureDevice("Browser microphone", std::make_unique<WebCaptureSource>(), error))
            Log::Warning("The browser's microphone is left out: " + error);
    }
    head_ = &engine_->AddModule<WebHead>();
    // ToggleViewer does nothing without an XR module, so this waits until the modules are
    // installed. The start scene is requested only further down, so its objects are not yet there
    // to receive the message.
    if (options_.vr) ToggleViewer();
    const std::optional<std::string> requested =
        options_.language.empty() ? std::nullopt : std::optional<std::string>(options_.language);
    if (!StoryLanguage::Apply(requested, error)) {
        std::cerr << "brambleton: " << error << "\n";
        return false;
    }
    AppStart::Run();
    scenes.LoadScene(startScene_);
    return true;
}

// Asked of the XR module each time instead of being remembered, so that a switch made by the story
// itself is noticed too. Without the module the answer is false.
bool Player::Stereo() const {
    const XRModule* xr = engine_->GetModule<XRModule>();
    return xr != nullptr && xr->AreSubsystemsRunning();
}

void Player::ToggleViewer() {
    XRModule* xr = engine_->GetModule<XRModule>();
    if (xr == nullptr) return;
    if (Stereo()) {
        // What the viewer's own close control does, so the story hears the same thing.
        xr->PressCloseButton();
        return;
    }
    // The story's own VR switch where it has one (the mode its menu sets), so that it knows it
    // is in the viewer and its close control leaves where the story says; else the viewer starts
    // as a phone app set to start in it does.
    const std::any on = true;
    // Adds up what each delivery reports; a total of zero means that no object took the message.
    int received = 0;
    std::vector<Scene*> scenes = World::Current().LoadedScenes();
    Scene* persistent = &World::Current().PersistentScene();
    // The persistent scene is added only when the list lacks it, or its root objects would get the
    // message twice.
    if (std::find(scenes.begin(), scenes.end(), persistent) == scenes.end()) scenes.push_back(persistent);
    for (Scene* scene : scenes) {
        for (SceneObject* root : scene->GetRootObjects())
            received += root->DeliverMessage("SetXREnabled", &on);
    }
    // The subsystems may start only when the loader has completed, which can be after this
    // function returns; that is why the pointer is captured by value.
    if (received == 0) xr->InitializeLoader().OnCompleted([xr] { xr->StartSubsystems(); });
}

// Down and up are pushed together, so one back press is a whole key stroke and leaves no key held.
void Player::PressBack() {
    input_->Push(InputEvent::KeyDown(KeyCode::Escape));
    input_->Push(InputEvent::KeyUp(KeyCode::Escape));
}

EM_BOOL Player::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
    auto& p = *static_cast<Player*>(self);
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& t = event->touches[i];
        // The browser also lists fingers that did not change; without this check a resting finger
        // would be sent again with each event of another.
        if (!t.isChanged) continue;
        const Vector2 at = p.ToEngine(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // Contains is given y counted from the top, so at.y is flipped back. A touch on the
            // control gets no entry in fingers_, so its later moves and its end are skipped by the
            // lookup below.
            if (p.Stereo() && ViewerCloseControl::Contains(p.width_, at.x, static_cast<float>(p.height_) - at.y)) {
                if (XRModule* xr = p.engine_->GetModule<XRModule>()) xr->PressCloseButton();
                continue;
            }
            // Takes the lowest free id: with fingers 1 and 2 down and the first one lifted, the
            // next touch is 1 again.
            int id = 1;
            while (std::any_of(p.fingers_.begin(), p.fingers_.end(),
                               [id](const auto& f) { return f.second == id; }))
                ++id;
            p.fingers_[t.identifier] = id;
            p.touchAt_[t.identifier] = {static_cast<double>(t.targetX), static_cast<double>(t.targetY)};
            p.input_->Push(InputEvent::TouchBegin(id, at));
            continue;
        }
        const auto it = p.fingers_.find(t.identifier);
        if (it == p.fingers_.end()) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            p.input_->Push(InputEvent::TouchMove(it->second, at));
            // Without motion sensors, the first finger drags the view, as the mouse does.
            if (it->second == 1) {
                // A finger going from x 300 to 260 turns the view by (300 - 260) * 0.25 = 10
                // degrees, as if it pulled the scene along. The distance is in page pixels, so the
                // buffer's resolution does not change the speed.
                const auto last = p.touchAt_.find(t.identifier);
                if (last != p.touchAt_.end())
                    p.head_->Turn(static_cast<float>(last->second.x - t.targetX) * kDegreesPerPixel,
                                  static_cast<float>(t.targetY - last->second.y) * kDegreesPerPixel);
            }
            p.touchAt_[t.identifier] = {static_cast<double>(t.targetX), static_cast<double>(t.targetY)};
        } else if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
            p.input_->Push(InputEvent::TouchEnd(it->second, at));
            p.fingers_.erase(it);
            p.touchAt_.erase(t.identifier);
        } else {
            // A cancelled touch is reported without a position, but it frees its id just as a
            // normal end does.
            p.input_->Push(InputEvent::TouchCancel(it->second));
            p.fingers_.erase(it);
            p.touchAt_.erase(t.identifier);
        }
    }
    return EM_TRUE;  // no synthesised mouse events, no scrolling
}

EM_BOOL Player::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    auto& p = *static_cast<Player*>(self);
    const Vector2 at = p.ToEngine(event->targetX, event->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        const auto dx = static_cast<float>(event->movementX);
        const auto dy = static_cast<float>(event->movementY);
        // Page y grows downwards and the engine's upwards, hence the minus on dy; at.y was already
        // flipped by ToEngine.
        p.input_->Push(InputEvent::MouseMove(dx, -dy, at.x, at.y));
        if (p.dragging_) {
            p.head_->Turn(-dx * kDegreesPerPixel, dy * kDegreesPerPixel);
            p.input_->Push(InputEvent::TouchMove(kMouseFinger, at));
        }
        return EM_TRUE;
    }
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down && event->button == 0 && p.Stereo() &&
        ViewerCloseControl::Contains(p.width_, at.x, static_cast<float>(p.height_) - at.y)) {
        // No touch begins for this press and dragging_ stays false, so the release sends no
        // TouchEnd either.
        if (XRModule* xr = p.engine_->GetModule<XRModule>()) xr->PressCloseButton();
        return EM_TRUE;
    }
    // DOM buttons: 0 left, 1 middle, 2 right; the engine's: 0 left, 1 right, 2 middle.
    const int button = event->button == 1 ? 2 : event->button == 2 ? 1 : event->button;
    if (button >= 0 && button < InputModule::kMouseButtonCount)
        p.input_->Push(InputEvent::MouseButton(button, down));
    // Only a change of state is sent. Releases are heard from the whole document, so one may
    // belong to a press that never began a touch here; it finds dragging_ already false.
    if (event->button == 0 && down != p.dragging_) {
        p.dragging_ = down;
        p.input_->Push(down ? InputEvent::TouchBegin(kMouseFinger, at)
                            : InputEvent::TouchEnd(kMouseFinger, at));
    }
    return EM_TRUE;
}

EM_BOOL Player::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
    auto& p = *static_cast<Player*>(self);
    // Repeats of a held key are dropped, so the engine sees one KeyDown and one KeyUp however long
    // it is held.
    if (event->repeat) return EM_TRUE;
    const KeyCode key = KeyFromDom(event->key);
    if (key == KeyCode::None) return EM_FALSE;  // the browser's own keys keep working
    p.input_->Push(type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
    // A key named by one character, such as "a", sends its text as well as its key; longer names
    // such as "Enter" send only the key.
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && std::strlen(event->key) == 1)
        p.input_->Push(InputEvent::Text(event->key));
    return EM_TRUE;
}

EM_BOOL Player::OnOrientation(int /*type*/, const EmscriptenDeviceOrientationEvent* event, void* self) {
    auto& p = *static_cast<Player*>(self);
    // The screen angle is read along with each reading, so a turn between portrait and landscape
    // counts from the next one.
    p.head_->SetOrientation(event->alpha, event->beta, event->gamma, brambleton_screen_angle());
    return EM_FALSE;
}

EM_BOOL Player::OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* self) {
    auto& p = *static_cast<Player*>(self);
    const bool paused = event->hidden != 0;
    // Acts only when the state differs from the engine's, so a repeated event neither traces nor
    // logs a second pause.
    if (paused == p.engine_->IsPaused()) return EM_FALSE;
    p.engine_->SetPaused(paused);
    Trace::Record("application-paused", Json{{"paused", paused}});
    Log::Info(paused ? "The page is hidden: the game is paused" : "The page is back: the game goes on");
    return EM_FALSE;
}

// Call only after SetUpEngine has succeeded: the handlers use engine_, input_ and head_ without
// checking for null.
void Player::InstallCallbacks() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    // Heard on the document, not the canvas: a drag can end outside the canvas, and its touch
    // would otherwise stay down.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKey);
    emscripten_set_deviceorientation_callback(this, EM_TRUE, OnOrientation);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    brambleton_history_start();
}

// Returns 0 when the player is ready for its frame loop and 2 when the content, the canvas or the
// engine fails.
int Player::Start() {
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.content, ec)) {
        std::cerr << "brambleton: the page has no content (the .data file did not load)\n";
        return 2;
    }
    startScene_ = options_.scene.empty() ? StartScene(options_.content) : options_.scene;
    if (startScene_.empty()) {
        std::cerr << "brambleton: the content has no scenes\n";
        return 2;
    }
    if (!OpenCanvas()) return 2;
    std::string error;
    // Must come before SetUpEngine, which connects the mixer only to a speaker that is already
    // open.
    if (!speaker_.Open(error)) Log::Warning("No sound: " + error + "; the story plays silently");
    if (!SetUpEngine()) return 2;
    InstallCallbacks();
    brambleton_page_start();
    std::cout << "brambleton: '" << startScene_ << "' at " << width_ << "x" << height_ << "\n";
    last_ = emscripten_get_now();
    return 0;
}

void Player::Frame() {
    const double now = emscripten_get_now();
    const double delta = std::min((now - last_) / 1000.0, kMaxDelta);
    last_ = now;
    // The page hands over a count, so several requests made between two frames are carried out one
    // by one.
    for (int n = brambleton_take_viewer_toggles(); n > 0; --n)
        ToggleViewer();
    for (int n = brambleton_take_back_presses(); n > 0; --n)
        PressBack();
    const bool wasStereo = Stereo();
    // Measured before the step, so that the story and the drawing below use the same size within a
    // frame.
    UpdateCanvasSize();
    head_->Report(*input_);
    const double stepStart = emscripten_get_now();
    // The first step advances by zero, so time spent before it does not move the story. Because
    // last_ is updated even then, the second frame measures an ordinary gap.
    engine_->Step(frames_ == 0 ? 0.0 : delta);
    speaker_.Submit();
    ++frames_;
    const bool stereo = Stereo();
    if (stereo != wasStereo) brambleton_viewer_shown(stereo ? 1 : 0);
    const double drawStart = emscripten_get_now();
    view_.Draw(width_, height_, stereo);
    // What the frame cost the page, for the benchmarks (the GPU's share of the drawing shows in
    // the next frame's timing, not here).
    brambleton_frame_done(drawStart - stepStart, emscripten_get_now() - drawStart);
}

}  // namespace

// On failure the player is destroyed and its status returned without a frame loop. That leaves no
// callback with a dangling pointer, because Start installs them only after its last step that can
// fail.
int StartWebPlayer(const WebPlayOptions& options) {
    // The player lives as long as the page: the browser's frame loop calls it until the page closes.
    static std::unique_ptr<Player> player;
    player = std::make_unique<Player>(options);
    if (const int status = player->Start(); status != 0) {
        player.reset();
        return status;
    }
    // A rate of 0 lets the browser set the pace with its animation frames. The final 0 makes this
    // call return at once instead of holding the caller, so the player has to outlive this
    // function.
    emscripten_set_main_loop_arg([](void* p) { static_cast<Player*>(p)->Frame(); }, player.get(), 0, 0);
    return 0;
}

}  // namespace engine::web

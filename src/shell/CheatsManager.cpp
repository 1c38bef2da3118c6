/*
 * Gathers typed characters in a buffer and, when a submit key goes down, flips the mode whose code
 * the buffer starts with. Update ends by bringing the frame-rate display in line with its flag, so
 * a flag set from code has the same effect as a typed code. The shared instance is made on first
 * request, and the registration at the bottom makes that request at app start.
 */
#include "shell/CheatsManager.h"

#include <algorithm>
#include <cctype>

#include "engine/backends/headless/AppStart.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"
#include "shell/FPSController.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities {

engine::Ref<CheatsManager> CheatsManager::sharedInstance;

CheatsManager* CheatsManager::SharedInstance() {
    if (!SharedInstanceCreated()) {
        CheatsManager* instance =
            SingletonUtility::LoadPersistentSingleton<CheatsManager>(DefaultInstanceName);
        sharedInstance = instance;
        if (instance != nullptr) {
            // Runs once, when the shared instance is first obtained, and resets modes that were
            // authored as on.
            if (instance->disableAllCheatsInBuild) {
                instance->verboseModeOn = false;
                instance->redundantModeOn = false;
                instance->keyboardInputModeOn = false;
                instance->frameRateModeOn = false;
            }
        }
    }
    return sharedInstance.Get();
}

// Only the first character counts: "True", "t" and "verbose" mean on, while "on", "1" and an empty
// text mean off.
bool CheatsManager::TextMeansOn(const std::string& s) {
    if (s.empty()) return false;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    const int first = std::tolower(static_cast<unsigned char>(s.front()));
    return first == 't' || first == 'v';
}

bool* CheatsManager::MatchedMode() {
    // An unset code would be a prefix of everything and turn its mode on with any submit key.
    const auto matches = [this](const std::string& code) {
        return !code.empty() && password.starts_with(code);
    };
    // The order decides between codes that share a beginning. With "ab" for verbose and "abc" for
    // redundant, typing "abc" returns the verbose flag. The pointer leads into this object, so
    // Update can flip the member directly.
    if (matches(verbosePassword)) return &verboseModeOn;
    if (matches(redundantPassword)) return &redundantModeOn;
    if (matches(keyboardInputPassword)) return &keyboardInputModeOn;
    if (matches(frameRatePassword)) return &frameRateModeOn;
    return nullptr;
}

void CheatsManager::Update() {
    using engine::Input;
    using engine::KeyCode;
    const float now = engine::Time::GameTime();
    // Checked before this frame's characters are added, so a late character starts a new sequence.
    // With a limit of 1.5, a character at 10.0 followed by one at 11.6 drops the first; a gap of
    // exactly 1.5 keeps it.
    if (now - lastInputTime > maxSequenceInputPauseTime) password.clear();

    const std::string typed = Input::InputString();
    if (!typed.empty()) {
        lastInputTime = now;
        password += typed;
        // The prefix test never reads past the longest code, so typing that never pauses long
        // enough to clear the buffer cannot grow it without bound.
        const std::size_t longest = std::max({verbosePassword.size(), redundantPassword.size(),
                                              keyboardInputPassword.size(), frameRatePassword.size()});
        // Cutting off the end keeps the first characters, which are the ones MatchedMode compares.
        if (password.size() > longest) password.resize(longest);
    }

    // Submit keys are tested after the typed text is added, so characters from the same frame
    // still count. If the submit key itself adds a character, such as a space, it lands behind the
    // code and cannot spoil the prefix test.
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
        Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::Insert) ||
        Input::GetKeyDown(KeyCode::End)) {
        if (bool* mode = MatchedMode()) *mode = !*mode;
        // Cleared whether or not a code matched, so the next attempt starts from nothing.
        password.clear();
    }
    UpdateFrameRateDisplay();
}

void CheatsManager::UpdateFrameRateDisplay() {
    // fpsHUDShown remembers that the scene was requested; without it the scene would be loaded
    // again on every frame while the mode is on.
    if (frameRateModeOn && !fpsHUDShown) {
        fpsHUDShown = true;
        if (engine::SceneManager* scenes = engine::SceneManager::Current()) {
            scenes->LoadScene(FpsHudSceneName, engine::LoadSceneMode::Additive);
        }
    } else if (!frameRateModeOn && fpsHUDShown) {
        // No reference to the loaded scene is kept, so the display is found by its component.
        if (FPSController* display = engine::FindObjectOfType<FPSController>()) {
            engine::Destroy(&display->GetSceneObject());
        }
        fpsHUDShown = false;
    }
}

REGISTER_COMPONENT(CheatsManager, "Corvane.Utilities.CheatsManager") {
    // The casts in the operations pick the bool overloads; the setters also take text, so their
    // bare names would be ambiguous.
    type.Doc("Toggles the debug modes and the frame-rate display by typed access codes.")
        .Field("disableAllCheatsInBuild", &CheatsManager::disableAllCheatsInBuild)
        .Field("verbosePassword", &CheatsManager::verbosePassword)
        .Field("verboseModeOn", &CheatsManager::verboseModeOn)
        .Field("redundantPassword", &CheatsManager::redundantPassword)
        .Field("redundantModeOn", &CheatsManager::redundantModeOn)
        .Field("keyboardInputPassword", &CheatsManager::keyboardInputPassword)
        .Field("keyboardInputModeOn", &CheatsManager::keyboardInputModeOn)
        .Field("frameRatePassword", &CheatsManager::frameRatePassword)
        .Field("frameRateModeOn", &CheatsManager::frameRateModeOn)
        .State("fpsHUDShown", &CheatsManager::fpsHUDShown)
        .Field("maxSequenceInputPauseTime", &CheatsManager::maxSequenceInputPauseTime)
        .State("password", &CheatsManager::password)
        .State("lastInputTime", &CheatsManager::lastInputTime)
        .Operation("SetVerboseMode",
                   static_cast<void (CheatsManager::*)(bool)>(&CheatsManager::SetVerboseMode))
        .Operation("SetRedundantMode",
                   static_cast<void (CheatsManager::*)(bool)>(&CheatsManager::SetRedundantMode))
        .Operation("SetFrameRateMode",
                   static_cast<void (CheatsManager::*)(bool)>(&CheatsManager::SetFrameRateMode));
}

namespace {

// No code of the game asks for the shared instance, so the app makes it at start-up; without it the
// codes could be typed only in a scene that places a manager of its own.
const bool madeAtStart = [] {
    // The lambda puts off making the manager until app start; a direct call here would run during
    // static initialisation.
    engine::AppStart::Register([] { CheatsManager::SharedInstance(); });
    engine::AppStart::RegisterOverlayScene(CheatsManager::FpsHudSceneName);
    return true;
}();

}  // namespace

}  // namespace Corvane::Utilities

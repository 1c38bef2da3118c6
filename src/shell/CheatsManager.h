#pragma once
// Turns typed access codes into four debug modes: verbose, redundant, keyboard input and frame
// rate. A code typed with pauses of at most `maxSequenceInputPauseTime` between its characters and
// followed by a submit key (Return, keypad Enter, Space, Insert, End) toggles its mode; the frame
// rate mode shows the "FpsHUD" scene while it is on. The codes are authored settings: an instance
// made in code knows none, so the shared instance takes them from its template.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class CheatsManager : public engine::Component {
    REFLECTED_TYPE(CheatsManager);

public:
    // The name of the scene object, or of the template under "Prefabs/", that becomes the shared instance.
    static constexpr const char* DefaultInstanceName = "DefaultCheatsManager";
    // The scene loaded additively while the frame-rate mode is on.
    static constexpr const char* FpsHudSceneName = "FpsHUD";

    // The shared instance, found by name or copied from its template (and made persistent) on first
    // use; null when neither exists.
    static CheatsManager* SharedInstance();

    bool VerboseModeOn() const { return verboseModeOn; }
    void SetVerboseModeOn(bool on) { verboseModeOn = on; }
    bool RedundantModeOn() const { return redundantModeOn; }
    void SetRedundantModeOn(bool on) { redundantModeOn = on; }
    bool KeyboardInputModeOn() const { return keyboardInputModeOn; }
    void SetKeyboardInputModeOn(bool on) { keyboardInputModeOn = on; }
    bool FrameRateModeOn() const { return frameRateModeOn; }
    void SetFrameRateModeOn(bool on) { frameRateModeOn = on; }

    // Set a mode's flag.
    void SetVerboseMode(bool enable) { verboseModeOn = enable; }
    void SetRedundantMode(bool enable) { redundantModeOn = enable; }
    void SetFrameRateMode(bool enable) { frameRateModeOn = enable; }
    // Set a mode's flag from text: on when it starts with "t" or "v" in any case, off otherwise.
    void SetVerboseMode(const std::string& s) { verboseModeOn = TextMeansOn(s); }
    void SetRedundantMode(const std::string& s) { redundantModeOn = TextMeansOn(s); }
    void SetFrameRateMode(const std::string& s) { frameRateModeOn = TextMeansOn(s); }

    // Whether the frame-rate display has been asked for and not yet removed.
    bool FpsHudShown() const { return fpsHUDShown; }
    // The characters typed since the last submit key or pause.
    const std::string& Password() const { return password; }

    static bool TextMeansOn(const std::string& s);

protected:
    void Update() override;

private:
    static bool SharedInstanceCreated() { return !sharedInstance.IsAbsent(); }
    // The first mode whose code the typed text starts with; null when none does.
    bool* MatchedMode();
    void UpdateFrameRateDisplay();

    static engine::Ref<CheatsManager> sharedInstance;

    bool disableAllCheatsInBuild = true;
    std::string verbosePassword;
    bool verboseModeOn = false;
    std::string redundantPassword;
    bool redundantModeOn = false;
    std::string keyboardInputPassword;
    bool keyboardInputModeOn = false;
    std::string frameRatePassword;
    bool frameRateModeOn = false;
    bool fpsHUDShown = false;
    float maxSequenceInputPauseTime = 1.5f;
    std::string password;
    float lastInputTime = 0;
};

}  // namespace Corvane::Utilities

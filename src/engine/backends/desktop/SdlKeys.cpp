/*
 * Translates key codes between SDL and the engine in both directions. Letters, digits and F6 to
 * F12 are computed as offsets inside runs of consecutive codes, and the remaining named keys come
 * from one table that both functions search from the top. No state is kept between calls.
 */
#include "engine/backends/desktop/SdlKeys.h"

#include <array>
#include <utility>

namespace engine {
namespace {

// The order matters where one engine key has two SDL keys: SDLK_ESCAPE stands before SDLK_AC_BACK,
// so both read as Escape while Escape turns back into SDLK_ESCAPE.
constexpr std::array<std::pair<SDL_Keycode, KeyCode>, 28> kNamed{{
    {SDLK_ESCAPE, KeyCode::Escape},
    {SDLK_AC_BACK, KeyCode::Escape},
    {SDLK_RETURN, KeyCode::Return},
    {SDLK_KP_ENTER, KeyCode::KeypadEnter},
    {SDLK_SPACE, KeyCode::Space},
    {SDLK_TAB, KeyCode::Tab},
    {SDLK_BACKSPACE, KeyCode::Backspace},
    {SDLK_INSERT, KeyCode::Insert},
    {SDLK_DELETE, KeyCode::Delete},
    {SDLK_HOME, KeyCode::Home},
    {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},
    {SDLK_PAGEDOWN, KeyCode::PageDown},
    {SDLK_UP, KeyCode::UpArrow},
    {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_LSHIFT, KeyCode::LeftShift},
    {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LCTRL, KeyCode::LeftControl},
    {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_RALT, KeyCode::RightAlt},
    {SDLK_F1, KeyCode::F1},
    {SDLK_F2, KeyCode::F2},
    {SDLK_F3, KeyCode::F3},
    {SDLK_F4, KeyCode::F4},
    {SDLK_F5, KeyCode::F5},
}};

// Holds only while the engine's codes from `first` onwards are consecutive and in SDL's order.
constexpr KeyCode Offset(KeyCode first, int by) {
    return static_cast<KeyCode>(static_cast<int>(first) + by);
}

}  // namespace

KeyCode KeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return Offset(KeyCode::A, key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return Offset(KeyCode::Alpha0, key - SDLK_0);
    // F1 to F5 are in the table instead. SDLK_F8 is 2 past SDLK_F6, so it gives the code 2 past
    // KeyCode::F6.
    if (key >= SDLK_F6 && key <= SDLK_F12) return Offset(KeyCode::F6, key - SDLK_F6);
    for (const auto& [sdl, engineKey] : kNamed) {
        if (sdl == key) return engineKey;
    }
    return KeyCode::None;
}

SDL_Keycode SdlFromKey(KeyCode key) {
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(KeyCode::A) && k <= static_cast<int>(KeyCode::Z)) {
        // SDL's letter codes are the lower-case characters: the key 2 past A becomes SDLK_a + 2,
        // which is SDLK_c.
        return SDLK_a + (k - static_cast<int>(KeyCode::A));
    }
    if (k >= static_cast<int>(KeyCode::Alpha0) && k <= static_cast<int>(KeyCode::Alpha9)) {
        return SDLK_0 + (k - static_cast<int>(KeyCode::Alpha0));
    }
    if (k >= static_cast<int>(KeyCode::F6) && k <= static_cast<int>(KeyCode::F12)) {
        return SDLK_F6 + (k - static_cast<int>(KeyCode::F6));
    }
    for (const auto& [sdl, engineKey] : kNamed) {
        if (engineKey == key) return sdl;
    }
    return SDLK_UNKNOWN;
}

}  // namespace engine

#pragma once
// SDL's keys in the engine's names, both ways (the player's script presses keys by name).

#include <SDL2/SDL.h>

#include "engine/input/KeyCode.h"

namespace engine {

// The engine key for an SDL key; KeyCode::None for keys the engine does not name.
KeyCode KeyFromSdl(SDL_Keycode key);
// The SDL key for an engine key; SDLK_UNKNOWN for None.
SDL_Keycode SdlFromKey(KeyCode key);

}  // namespace engine

#pragma once
// What the back-key behaviours share: pressing a button the way the event system's submit does.

namespace engine {
class Button;
}

namespace Corvane::Utilities {

struct BackKey {
    // Delivers a submit event (pointer data of the current event system) to the button's object.
    static void Submit(engine::Button& target);
};

}  // namespace Corvane::Utilities

#pragma once
// Keyboard keys, named the way scenario files and key bindings spell them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The list is kept in one place so the enum and its names cannot drift apart.
#define BRAMBLETON_KEY_CODES(X)                                                                             \
    X(None)                                                                                                 \
    X(Escape) /* also the Android back key */                                                              \
    X(Return) X(KeypadEnter) X(Space) X(Insert) X(Delete) X(Home) X(End) X(PageUp) X(PageDown) X(Backspace) \
    X(Tab) X(UpArrow) X(DownArrow) X(LeftArrow) X(RightArrow)                                               \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T) X(U) \
    X(V) X(W) X(X) X(Y) X(Z)                                                                                \
    X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)     \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                              \
    X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt)

enum class KeyCode : std::uint16_t {
#define BRAMBLETON_KEY_ENUM(name) name,
    BRAMBLETON_KEY_CODES(BRAMBLETON_KEY_ENUM)
#undef BRAMBLETON_KEY_ENUM
};

// Number of key codes, None included; every code is below this.
inline constexpr std::size_t kKeyCodeCount = 0
#define BRAMBLETON_KEY_COUNT(name) +1
    BRAMBLETON_KEY_CODES(BRAMBLETON_KEY_COUNT)
#undef BRAMBLETON_KEY_COUNT
    ;

// The key's name exactly as written in the enum ("Escape", "Alpha1"); "None" for codes out of range.
std::string_view KeyName(KeyCode key);
// The key with this exact (case-sensitive) name; empty for names that are not keys.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace engine

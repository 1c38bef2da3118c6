#pragma once
// Keyboard keys, named the way scenario files and key bindings spell them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The list is kept in one place so the enum and its names cannot drift apart.
// clang-format off
#define BRAMBLETON_KEY_CODES(KEY)                                                                       \
    KEY(None)                                                                                           \
    KEY(Escape) /* also the Android back key */                                                         \
    KEY(Return) KEY(KeypadEnter) KEY(Space) KEY(Tab) KEY(Backspace)                                     \
    KEY(Insert) KEY(Delete) KEY(Home) KEY(End) KEY(PageUp) KEY(PageDown)                                \
    KEY(UpArrow) KEY(DownArrow) KEY(LeftArrow) KEY(RightArrow)                                          \
    KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) KEY(M)          \
    KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) KEY(Y) KEY(Z)          \
    KEY(Alpha0) KEY(Alpha1) KEY(Alpha2) KEY(Alpha3) KEY(Alpha4)                                         \
    KEY(Alpha5) KEY(Alpha6) KEY(Alpha7) KEY(Alpha8) KEY(Alpha9)                                         \
    KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11) KEY(F12)  \
    KEY(LeftShift) KEY(RightShift) KEY(LeftControl) KEY(RightControl) KEY(LeftAlt) KEY(RightAlt)
// clang-format on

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

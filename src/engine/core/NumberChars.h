#pragma once
// Floating-point numbers to and from text without the locale, and a float's bits: the
// standard's to_chars, from_chars and bit_cast where the C++ library has them for floating
// point (GCC's). The web compiler's library (libc++ 14) has them for integers only; there the
// text is the shortest "%g" form that reads back to the same value (the same digits as
// to_chars gives, in %g's choice between fixed and exponent notation), and reading takes the
// forms from_chars takes, through strtod in the "C" locale every page runs in.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
#define BRAMBLETON_FLOAT_CHARS_FALLBACK 1
#endif

namespace engine {

template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// What the web target uses, compiled everywhere so the native tests hold it to the standard's.
namespace detail {
// strtof for floats: parsing a double and narrowing it could round twice.
template <class T>
T ParseFloating(const char* text, char** end) {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, end);
    } else {
        return static_cast<T>(std::strtod(text, end));
    }
}
}  // namespace detail

template <class T>
std::to_chars_result PortableFloatToChars(char* first, char* last, T value) {
    static_assert(std::is_floating_point_v<T>);
    char text[64];
    int length = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        length = std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (value != value || detail::ParseFloating<T>(text, nullptr) == value) break;
    }
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc{}};
}

template <class T>
std::from_chars_result PortableFloatFromChars(const char* first, const char* last, T& value) {
    static_assert(std::is_floating_point_v<T>);
    // from_chars takes no leading blanks, no '+' and no hexadecimal prefix.
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || *p == '+' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' ||
        *p == '\v')
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<std::size_t>(p - first) + 1);
    char* end = nullptr;
    errno = 0;
    const T result = detail::ParseFloating<T>(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // Overflow and underflow to zero are out of range; a subnormal result is a value.
    if (errno == ERANGE && (result == 0 || std::isinf(result))) return {stop, std::errc::result_out_of_range};
    value = result;
    return {stop, std::errc{}};
}

#if !BRAMBLETON_FLOAT_CHARS_FALLBACK
template <class T>
std::to_chars_result FloatToChars(char* first, char* last, T value) {
    return std::to_chars(first, last, value);
}
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}
#else
template <class T>
std::to_chars_result FloatToChars(char* first, char* last, T value) {
    return PortableFloatToChars(first, last, value);
}
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
    return PortableFloatFromChars(first, last, value);
}
#endif

}  // namespace engine

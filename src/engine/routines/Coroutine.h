#pragma once
// The coroutine library under the names the routines use. GCC's library has them in
// <coroutine>; the C++ library of the web compiler (emscripten 3.1, libc++ 14) still keeps
// them in <experimental/coroutine>, inside std::experimental, which is also where its
// compiler looks for coroutine_traits. On that target the names are made visible in std,
// so the routine code reads the same everywhere.

#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

# The libraries of the web target, from a prefix built for WebAssembly by scripts/build-web-deps
# (static archives with pkg-config files and CMake configs). Nothing of the host's /usr/include
# or /usr/lib reaches the WebAssembly compiler.

# CMake 3.25 knows no whole-archive linking for this platform; wasm-ld takes GNU ld's flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

set(BRAMBLETON_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Prefix of the third-party libraries built for the web target")
if(NOT IS_DIRECTORY "${BRAMBLETON_WEB_DEPS}/lib/pkgconfig")
  message(FATAL_ERROR "No web libraries in '${BRAMBLETON_WEB_DEPS}': run scripts/build-web-deps, "
                      "or point -DBRAMBLETON_WEB_DEPS=<prefix> at a prefix built for emscripten")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${BRAMBLETON_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${BRAMBLETON_WEB_DEPS}")
# Only the prefix's pkg-config files: the host's would hand out libraries built for the host.
set(ENV{PKG_CONFIG_LIBDIR} "${BRAMBLETON_WEB_DEPS}/lib/pkgconfig:${BRAMBLETON_WEB_DEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(brambleton_web_library name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET ${ARGN})
endfunction()
brambleton_web_library(SNDFILE sndfile)
brambleton_web_library(SOXR soxr)
brambleton_web_library(BULLET bullet)
brambleton_web_library(FREETYPE freetype2)
brambleton_web_library(TURBOJPEG libturbojpeg)
brambleton_web_library(WEB_PNG libpng)
add_library(PNG::PNG ALIAS PkgConfig::WEB_PNG)
# The same CMake configs as the native build, installed into the prefix; kissfft's static
# build has no SHARED component. The header-only libraries (JSON, glm, stb) are Debian's
# headers copied into the prefix, and TinyGLTF is built there without stb's image code, which
# its target's compile definitions say to every user of the header.
find_package(kissfft CONFIG REQUIRED COMPONENTS float)
find_package(box2d 2.4 CONFIG REQUIRED)
find_package(TinyGLTF CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
set(BRAMBLETON_STB_INCLUDE "${BRAMBLETON_WEB_DEPS}/include/stb")

# WebGL 2 through emscripten's GLES 3 headers; no loader is needed.
add_library(brambleton_web_gl INTERFACE)
target_compile_definitions(brambleton_web_gl INTERFACE BRAMBLETON_GLES=1)
target_link_options(brambleton_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
set(BRAMBLETON_GL brambleton_web_gl)
# No ICU on the web: names compare with the small collation of NaturalSortComparer.
set(BRAMBLETON_COLLATION "")

# clang on wasm32 (a 32-bit size_t) adds warnings GCC's -Wconversion does not give on the
# native 64-bit build, about conversions that are exact there; and it warns about the
# experimental coroutine names the compatibility header maps on purpose.
add_compile_options(-Wno-sign-conversion -Wno-shorten-64-to-32 -Wno-deprecated-experimental-coroutine)

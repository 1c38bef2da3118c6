# The web backend and the page's program (emscripten only; see docs/DESIGN.md, "Web backend").
file(GLOB_RECURSE BRAMBLETON_WEB_SOURCES CONFIGURE_DEPENDS src/engine/backends/web/*.cpp)
add_library(brambleton_web STATIC ${BRAMBLETON_WEB_SOURCES})
target_link_libraries(brambleton_web PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,brambleton_engine>")
brambleton_warnings(brambleton_web)

set(BRAMBLETON_WEB_LIBRARY "${CMAKE_SOURCE_DIR}/src/engine/backends/web/brambleton.js")
set(BRAMBLETON_WEB_SHELL "${CMAKE_SOURCE_DIR}/apps/brambleton-web/shell.html")
add_executable(brambleton-web apps/brambleton-web/main.cpp)
# The static site: index.html, index.js, index.wasm and index.data, served as they are.
set_target_properties(brambleton-web PROPERTIES OUTPUT_NAME "index" SUFFIX ".html"
                      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/site")
target_link_libraries(brambleton-web PRIVATE brambleton_web)
brambleton_link_whole(brambleton-web)
brambleton_warnings(brambleton-web)
# The content is packed into one .data file that the page fetches before main: the engine
# reads files synchronously, and one request of the whole story (a few MiB, cached by the
# browser) loads faster than hundreds of small ones.
target_link_options(brambleton-web PRIVATE
  "--preload-file=${CMAKE_SOURCE_DIR}/content@/content"
  "--exclude-file=*.synthesized"
  "--js-library=${BRAMBLETON_WEB_LIBRARY}"
  "--shell-file=${BRAMBLETON_WEB_SHELL}"
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728
  -sTOTAL_STACK=1048576
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=[FS,addRunDependency,removeRunDependency]
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  # Debian's emscripten 3.1.6 calls its HTML minifier with a broken argument list.
  -sMINIFY_HTML=0)
set_property(TARGET brambleton-web APPEND PROPERTY LINK_DEPENDS "${BRAMBLETON_WEB_LIBRARY}" "${BRAMBLETON_WEB_SHELL}")

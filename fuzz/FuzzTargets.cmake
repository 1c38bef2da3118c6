# What the libFuzzer build (fuzz/CMakeLists.txt) and the replay of saved inputs in every
# other build (tests/CMakeLists.txt) share: the list of targets and how each is compiled.
set(BRAMBLETON_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB BRAMBLETON_FUZZ_SOURCES CONFIGURE_DEPENDS ${BRAMBLETON_FUZZ_DIR}/*Fuzz.cpp)

function(brambleton_fuzz_target_settings target)
  # The tests' temporary content folder (tests/support/TempContent.h) holds the fuzz content.
  target_include_directories(${target} PRIVATE ${BRAMBLETON_FUZZ_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The scenario run target plays the repository's own story content.
  target_compile_definitions(${target} PRIVATE BRAMBLETON_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
  brambleton_link_whole(${target})
  brambleton_warnings(${target})
endfunction()

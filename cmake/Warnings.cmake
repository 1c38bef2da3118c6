# High warning level for our own targets; fatal when BRAMBLETON_WARNINGS_AS_ERRORS is on (CI).
function(brambleton_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wnull-dereference
    -Wformat=2 -Wimplicit-fallthrough)
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A source compiled inside a unity file is no longer the main file, so GCC would report every
    # class of its own that holds a type from its anonymous namespace (clang has no such warning).
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(BRAMBLETON_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

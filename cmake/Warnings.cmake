# High warning level for our own targets; fatal when BRAMBLETON_WARNINGS_AS_ERRORS is on (CI).
function(brambleton_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wnull-dereference
    -Wformat=2 -Wimplicit-fallthrough)
  if(BRAMBLETON_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

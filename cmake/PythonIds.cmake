# write_python_ids(OUTPUT file HEADERS h1 h2 ...)
# Writes every "constexpr int Name = N;" of the headers as "Name = N" into a
# Python module, so the tests use the names the program uses. Written at
# configure time; a changed header configures again.
function(write_python_ids)
  cmake_parse_arguments(W "" "OUTPUT" "HEADERS" ${ARGN})
  set(text "# Written by the build from the program's id headers: do not edit.\n")
  foreach(header ${W_HEADERS})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} lines REGEX "^constexpr int [A-Za-z0-9_]+ = [0-9]+;")
    string(APPEND text "\n# ${header}\n")
    foreach(line ${lines})
      string(REGEX REPLACE "^constexpr int ([A-Za-z0-9_]+) = ([0-9]+);.*$" "\\1 = \\2" entry "${line}")
      string(APPEND text "${entry}\n")
    endforeach()
  endforeach()
  file(WRITE ${W_OUTPUT} "${text}")
endfunction()

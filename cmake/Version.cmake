# Writes OUT, a header of the project's VERSION and the commit that SOURCE_DIR has checked out,
# and touches it only when that changes, so that a build after a new commit says so and a build
# without one rebuilds nothing. A tree that is no git checkout gives the commit "unknown".
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
endif()
string(CONCAT text "#pragma once\n\n// Written by the build (cmake/Version.cmake).\n"
                   "#define QUIVEX_VERSION \"${VERSION}\"\n#define QUIVEX_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()

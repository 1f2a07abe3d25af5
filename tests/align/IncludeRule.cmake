# The engine's include rule, read from the sources: the aligner's folder includes
# none of the rooms below it; reference/ and fast/ include the aligner's headers
# and their own; the driver may include all three; outside the engine only core/
# includes the driver; the polishing stage (polish/) and the identity counts
# (identity/) use the fast engine's team of threads and nothing else of the engine. Run with -DSOURCE_DIR=<the project's src folder>.
set(violations "")

function(check_folder folder allowed_pattern)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"align/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "${allowed_pattern}")
        list(APPEND violations "${source} includes ${header}")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

check_folder(align "^align/[^/]+$")
check_folder(align/reference "^align/([^/]+|reference/[^/]+)$")
check_folder(align/fast "^align/([^/]+|fast/[^/]+)$")
check_folder(align/driver "^align/([^/]+|reference/[^/]+|fast/[^/]+|driver/[^/]+)$")

file(GLOB subsystems LIST_DIRECTORIES true ${SOURCE_DIR}/*)
foreach(subsystem ${subsystems})
  get_filename_component(name ${subsystem} NAME)
  if(IS_DIRECTORY ${subsystem} AND NOT name STREQUAL "align" AND NOT name STREQUAL "core")
    file(GLOB_RECURSE sources ${subsystem}/*.hpp ${subsystem}/*.cpp)
    foreach(source ${sources})
      file(STRINGS ${source} includes REGEX "^#include \"align/(driver|reference|fast)/")
      foreach(line ${includes})
        if((name STREQUAL "polish" OR name STREQUAL "identity") AND line MATCHES "^#include \"align/fast/WorkerTeam.hpp\"")
          continue()
        endif()
        list(APPEND violations "${source}: ${line}")
      endforeach()
    endforeach()
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the engine's rooms:\n  ${text}")
endif()

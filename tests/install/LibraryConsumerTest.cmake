# Installs a build into a fresh prefix, builds the consumer project against the
# installed CMake package and runs it: its alignment must be the installed
# Pelorin's on the same records, its refusal Pelorin's message. With the Python
# module built, the installed package imports from the prefix as the read-me says.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=...
#         [-DCXX_FLAGS=...] [-DPYTHON=... -DPYTHON_DIR=... -DPRELOAD=...] -P LibraryConsumerTest.cmake
foreach(variable BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR CXX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "LibraryConsumerTest.cmake needs -D${variable}=...")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

function(check_run what)
  execute_process(${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

check_run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/pelorine/Refine.hpp lib/cmake/Pelorine/PelorineConfig.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "cmake --install did not install ${installed}")
  endif()
endforeach()

check_run("configuring the consumer"
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/build -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix})
check_run("building the consumer" COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE status
                OUTPUT_VARIABLE consumer_out ERROR_VARIABLE consumer_err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer ended with ${status}:\n${consumer_out}${consumer_err}")
endif()

file(WRITE "${WORK_DIR}/run/<sequences>" ">s1\nACGTACGTTA\n>s2\nACGTCGTTA\n>s3\nACGACGTA\n")
file(WRITE "${WORK_DIR}/run/<start>" ">s1\nACGTACGTTA\n>s2\nACGT-CGTTA\n>s3\nACG-ACG-TA\n")
set(explicit -q -200 -w -20 -e -150 -r -10 -f 375 -c 0.05)
check_run("the installed Pelorin" COMMAND ${prefix}/bin/Pelorin -i <sequences> -a <start> -o out.fa ${explicit}
          WORKING_DIRECTORY ${WORK_DIR}/run)
file(READ ${WORK_DIR}/run/out.fa program_out)
file(WRITE "${WORK_DIR}/run/<start>" "")
execute_process(COMMAND ${prefix}/bin/Pelorin -i <sequences> -a <start> -o out.fa ${explicit}
                WORKING_DIRECTORY ${WORK_DIR}/run ERROR_VARIABLE program_err)
if(NOT consumer_out STREQUAL program_out OR NOT consumer_err STREQUAL program_err)
  message(FATAL_ERROR "the consumer's refinement differs from Pelorin's:\n"
                      "consumer:\n${consumer_out}${consumer_err}\nPelorin:\n${program_out}${program_err}")
endif()

if(DEFINED PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${PYTHON_DIR} "LD_PRELOAD=${PRELOAD}"
                          ASAN_OPTIONS=detect_leaks=0 PYTHONDONTWRITEBYTECODE=1
                          ${PYTHON} -c "import pelorine; print(pelorine.__version__)"
                  WORKING_DIRECTORY ${WORK_DIR}/run
                  RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE output)
  file(READ ${SOURCE_DIR}/CMakeLists.txt project_text)
  string(REGEX MATCH "project\\(Pelorine VERSION ([0-9.]+)" ignored "${project_text}")
  if(NOT status EQUAL 0 OR NOT version STREQUAL "${CMAKE_MATCH_1}\n")
    message(FATAL_ERROR "the installed Python package did not import (${status}):\n${version}${output}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})

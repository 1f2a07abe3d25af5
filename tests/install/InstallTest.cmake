# Installs a build into a fresh prefix, checks the installed files, and runs the
# installed Pelorin from a directory of its own on the example: it must write the
# same alignment, help and version as the build tree's program.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DBUILT_PELORIN=... -DWORK_DIR=... -P InstallTest.cmake
foreach(variable BUILD_DIR SOURCE_DIR BUILT_PELORIN WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "InstallTest.cmake needs -D${variable}=...")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/built-run ${WORK_DIR}/installed-run)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

foreach(installed bin/Pelorin share/doc/pelorine/ReadMe.txt share/man/man1/Pelorin.1)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "cmake --install did not install ${installed}:\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/ReadMe.txt
                        ${prefix}/share/doc/pelorine/ReadMe.txt RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed ReadMe.txt differs from the project's")
endif()

# One invocation of both programs, each in its own working directory (no ReadMe.txt
# there, so --help prints the built-in copy); stdout, stderr and status must agree.
function(run_both name)
  foreach(side built installed)
    if(side STREQUAL built)
      set(program ${BUILT_PELORIN})
    else()
      set(program ${prefix}/bin/Pelorin)
    endif()
    execute_process(COMMAND ${program} ${ARGN} WORKING_DIRECTORY ${WORK_DIR}/${side}-run
                    RESULT_VARIABLE ${side}_status OUTPUT_VARIABLE ${side}_out ERROR_VARIABLE ${side}_err)
  endforeach()
  if(NOT built_status EQUAL 0)
    message(FATAL_ERROR "${name}: the build tree's Pelorin ended with ${built_status}:\n${built_err}")
  endif()
  if(NOT installed_status STREQUAL built_status OR NOT installed_out STREQUAL built_out OR
     NOT installed_err STREQUAL built_err)
    message(FATAL_ERROR "${name}: the installed Pelorin printed or ended otherwise than the build tree's:\n"
                        "installed (${installed_status}):\n${installed_out}${installed_err}\n"
                        "built (${built_status}):\n${built_out}${built_err}")
  endif()
endfunction()

run_both(version --version)
run_both(help --help)
run_both(example -i ${SOURCE_DIR}/examples/sequences.fa -a ${SOURCE_DIR}/examples/rough-alignment.fa
         -o refined.fa)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/built-run/refined.fa
                        ${WORK_DIR}/installed-run/refined.fa RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed Pelorin refined the example otherwise than the build tree's")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# The manual page must format without a single complaint, by mandoc's checker and
# by man itself (which runs groff).
#   cmake -DPAGE=... [-DMANDOC=...] [-DMAN=...] -P ManPageTest.cmake
if(DEFINED MANDOC)
  execute_process(COMMAND ${MANDOC} -T lint -W warning ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "mandoc -T lint (${status}):\n${output}")
  endif()
endif()
if(DEFINED MAN)
  set(ENV{MANWIDTH} 80)
  execute_process(COMMAND ${MAN} -l ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE complaints)
  if(NOT status EQUAL 0 OR NOT complaints STREQUAL "" OR NOT page MATCHES "Pelorin --help")
    message(FATAL_ERROR "man -l (${status}):\n${complaints}")
  endif()
endif()

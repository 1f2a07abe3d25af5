# Finds the Python interpreter that has pybind11, for the module and its tests.
# pybind11 belongs to one interpreter (Debian's python3-pybind11 to /usr/bin/python3),
# and python3 on PATH may be another one (pyenv's, a virtual environment's) that
# cannot import it; each candidate is asked in turn. Sets, when one is found,
# PELORINE_PYBIND11_FOUND, Python_EXECUTABLE and pybind11_DIR.
function(pelorine_find_pybind11_python)
  set(PELORINE_PYBIND11_FOUND OFF PARENT_SCOPE)
  if(Python_EXECUTABLE)
    set(candidates ${Python_EXECUTABLE})
  else()
    set(candidates python3 /usr/bin/python3)
  endif()
  foreach(candidate IN LISTS candidates)
    execute_process(
      COMMAND ${candidate} -c "import sys, pybind11; print(sys.executable); print(pybind11.get_cmake_dir())"
      RESULT_VARIABLE status OUTPUT_VARIABLE answer ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" answer "${answer}")
      list(GET answer 0 interpreter)
      list(GET answer 1 cmake_dir)
      set(Python_EXECUTABLE ${interpreter} CACHE FILEPATH "The Python interpreter the module is built for")
      if(NOT pybind11_DIR)
        set(pybind11_DIR ${cmake_dir} CACHE PATH "pybind11's CMake package")
      endif()
      set(PELORINE_PYBIND11_FOUND ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

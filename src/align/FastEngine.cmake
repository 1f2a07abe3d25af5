# The four-lane kernel is the only code built for AVX2; it is chosen at run time
# from what the processor reports, so the default build runs everywhere. FMA stays
# off: a fused multiply-add rounds once and would change the scores.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/FastFillAvx2.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2;-mno-fma")
endif()

# Builds the run with the six-table reference engine instead, so whole runs of the
# two engines can be compared byte for byte.
option(PELORINE_REFERENCE_ENGINE "Align with the six-table reference fill (for comparison)" OFF)
if(PELORINE_REFERENCE_ENGINE)
  target_compile_definitions(pelorine_align PRIVATE PELORINE_REFERENCE_ENGINE)
endif()

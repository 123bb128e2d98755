cmake_minimum_required(VERSION 3.21)
# Runs PROGRAM -h and compares what it prints with the file EXPECTED.
# Usage: cmake -DPROGRAM=path -DEXPECTED=file -P check_help.cmake
execute_process(COMMAND ${PROGRAM} -h
  OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -h ended with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT printed STREQUAL expected)
  file(WRITE ${EXPECTED}.printed "${printed}")
  message(FATAL_ERROR "${PROGRAM} -h prints other text than its help source; "
    "compare ${EXPECTED} with ${EXPECTED}.printed")
endif()

# SPDX-License-Identifier: GPL-2.0-or-later
cmake_minimum_required(VERSION 3.21)
# Runs PROGRAM -h and compares what it prints with the file EXPECTED.
# Usage: cmake -DPROGRAM=path -DEXPECTED=file [-DEMULATOR=wine] -P check_help.cmake
# (a cross-built program runs in EMULATOR; its Windows line ends count as "\n").
execute_process(COMMAND ${EMULATOR} ${PROGRAM} -h
  OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" printed "${printed}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -h ended with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT printed STREQUAL expected)
  file(WRITE ${EXPECTED}.printed "${printed}")
  message(FATAL_ERROR "${PROGRAM} -h prints other text than its help source; "
    "compare ${EXPECTED} with ${EXPECTED}.printed")
endif()

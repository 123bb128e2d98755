# SPDX-License-Identifier: GPL-2.0-or-later
# Run after a Qt Test binary is built: lists its test functions (-functions)
# and writes a CTest file with one entry per function, each running the
# binary for that function alone. Input variables:
#   TEST_BINARY  the binary
#   TEST_PREFIX  the entries are named <prefix>.<function>
#   TEST_ENVIRONMENT  the entries' environment, entries separated by "|"
#   TEST_TIMEOUT seconds per entry
#   OUTPUT       the CTest file to write
#   TEST_EMULATOR  what runs the binary in a cross-build (Wine), or empty
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${TEST_EMULATOR} ${TEST_BINARY} -functions
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} -functions failed (${status}): ${errors}")
endif()

string(REPLACE "|" ";" environment "${TEST_ENVIRONMENT}")
string(REPLACE "\n" ";" lines "${listing}")
set(run "")
foreach(word IN LISTS TEST_EMULATOR ITEMS "${TEST_BINARY}")
  string(APPEND run "[=[${word}]=] ")
endforeach()
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(entry "${TEST_PREFIX}.${CMAKE_MATCH_1}")
    # The guard against a QProcess destroyed while running: the binary's exit
    # status, and the warning in its output.
    string(APPEND content
      "add_test([=[${entry}]=] ${run} [=[${CMAKE_MATCH_1}]=])\n"
      "set_tests_properties([=[${entry}]=] PROPERTIES ENVIRONMENT [=[${environment}]=]\n"
      "  TIMEOUT ${TEST_TIMEOUT} FAIL_REGULAR_EXPRESSION [=[Destroyed while process]=])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} lists no test functions")
endif()
file(WRITE "${OUTPUT}" "${content}")

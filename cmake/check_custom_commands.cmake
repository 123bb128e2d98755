# SPDX-License-Identifier: GPL-2.0-or-later
# Fails when a custom command would run in more than one target of a Makefile
# build. The Makefile generators copy a custom command into every target of
# its folder that wants one of its outputs, and parallel make then runs the
# copies at once, writing the same files; Ninja runs it once, so a Ninja
# build never shows the fault. This configures the source with Unix Makefiles
# into WORK and looks for a command's message in two targets' build.make.
# Usage: cmake -DSOURCE=dir -DWORK=dir [-DOPTIONS=a|b] -P check_custom_commands.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var SOURCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_custom_commands.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" options "${OPTIONS}")
file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G "Unix Makefiles" ${options}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring with Unix Makefiles failed:\n${output}")
endif()

# Each custom command announces itself with its COMMENT (or "Generating
# <output>") in blue, in the build.make of each target it runs in.
file(GLOB_RECURSE makefiles "${WORK}/*/build.make")
set(messages "")
foreach(makefile IN LISTS makefiles)
  get_filename_component(target_dir "${makefile}" DIRECTORY)
  get_filename_component(target "${target_dir}" NAME_WE)
  file(STRINGS "${makefile}" lines REGEX "cmake_echo_color .*--blue .*--progress-num=")
  foreach(line IN LISTS lines)
    if(line MATCHES "--progress-num=[^ ]+ \"(.*)\"$")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" id)
      if(NOT DEFINED seen_${id})
        list(APPEND messages "${id}")
        set(text_${id} "${CMAKE_MATCH_1}")
      endif()
      list(APPEND seen_${id} "${target}")
    endif()
  endforeach()
endforeach()
list(LENGTH messages count)
if(count EQUAL 0)
  message(FATAL_ERROR "no custom command found in ${WORK}: the check reads nothing")
endif()
set(twice "")
foreach(id IN LISTS messages)
  list(REMOVE_DUPLICATES seen_${id})
  list(LENGTH seen_${id} targets)
  if(targets GREATER 1)
    string(REPLACE ";" ", " names "${seen_${id}}")
    string(APPEND twice "  \"${text_${id}}\" runs in ${names}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(NOT twice STREQUAL "")
  message(FATAL_ERROR "custom commands wanted by more than one target (make one target "
    "own the outputs and make the others depend on it):\n${twice}")
endif()
message(STATUS "${count} custom commands, each in one target")

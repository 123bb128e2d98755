# SPDX-License-Identifier: GPL-2.0-or-later
cmake_minimum_required(VERSION 3.21)
# Builds the Debian package of a build folder with CPack into WORK and runs
# lintian on it; any error (E:) or warning (W:) fails, the other tags are shown.
# Usage: cmake -DBUILD=dir -DWORK=dir -DCPACK=cpack -DLINTIAN=lintian -P check_package.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
file(GLOB deb ${WORK}/*.deb)
if(NOT status EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --pedantic ${deb}
  OUTPUT_VARIABLE tags ERROR_VARIABLE errors RESULT_VARIABLE status)
message("${tags}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian (${status}) on ${deb}:\n${errors}")
endif()

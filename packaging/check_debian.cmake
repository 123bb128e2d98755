# SPDX-License-Identifier: GPL-2.0-or-later
cmake_minimum_required(VERSION 3.21)
# Checks debian/ against the project: debian/changelog must be the changelog
# made from CHANGELOG.md (CHANGELOG.md is the one source; regenerate with
# "cmake -DSOURCE=CHANGELOG.md -DOUTPUT=debian/changelog -DPACKAGE=c64prep
# '-DMAINTAINER=...' -P packaging/gen_changelog.cmake"), and debian/control
# must name the package, maintainer and homepage the build uses.
# Usage: cmake -DDEBIAN=dir -DCHANGELOG=changelog.gz "-DMAINTAINER=..."
#              -DHOMEPAGE=url -DPACKAGE=name -DGZIP=gzip -P check_debian.cmake
set(problems "")
execute_process(COMMAND ${GZIP} -dc ${CHANGELOG} OUTPUT_VARIABLE expected
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} -dc ${CHANGELOG} failed")
endif()
file(READ ${DEBIAN}/changelog actual)
if(NOT actual STREQUAL expected)
  list(APPEND problems "debian/changelog differs from the changelog made from CHANGELOG.md")
endif()

file(STRINGS ${DEBIAN}/control control)
foreach(field "Source: ${PACKAGE}" "Package: ${PACKAGE}" "Maintainer: ${MAINTAINER}"
              "Homepage: ${HOMEPAGE}")
  list(FIND control "${field}" index)
  if(index EQUAL -1)
    list(APPEND problems "debian/control has no line \"${field}\"")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "debian/:\n  ${text}")
endif()

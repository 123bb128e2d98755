# SPDX-License-Identifier: GPL-2.0-or-later
cmake_minimum_required(VERSION 3.21)
# Checks the Debian changelog made from CHANGELOG.md: dpkg's own parser reads
# its newest entry as VERSION by MAINTAINER, and the dates of the trailers and
# the release times (SOURCE_DATE_EPOCH of the manual pages) are right for a
# table of days, across month, year and leap-day boundaries.
# Usage: cmake -DCHANGELOG=changelog.gz -DVERSION=0.1 "-DMAINTAINER=..."
#              -DPARSER=dpkg-parsechangelog -DWORK=dir -P check_changelog.cmake
include(${CMAKE_CURRENT_LIST_DIR}/gen_changelog.cmake)

set(problems "")
set(cases
    "2026-12-22|Tue, 22 Dec 2026 00:00:00 +0000|1797897600"
    "1970-01-01|Thu, 01 Jan 1970 00:00:00 +0000|0"
    "2000-01-01|Sat, 01 Jan 2000 00:00:00 +0000|946684800"
    "2000-02-29|Tue, 29 Feb 2000 00:00:00 +0000|951782400"
    "2000-03-01|Wed, 01 Mar 2000 00:00:00 +0000|951868800"
    "1999-12-31|Fri, 31 Dec 1999 00:00:00 +0000|946598400"
    "2023-02-28|Tue, 28 Feb 2023 00:00:00 +0000|1677542400"
    "2024-02-01|Thu, 01 Feb 2024 00:00:00 +0000|1706745600"
    "2026-08-09|Sun, 09 Aug 2026 00:00:00 +0000|1786233600"
    "2100-03-01|Mon, 01 Mar 2100 00:00:00 +0000|4107542400")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 iso)
  list(GET case 1 expected_date)
  list(GET case 2 expected_epoch)
  c64_changelog_date(${iso} date)
  c64_date_epoch(${iso} epoch)
  if(NOT date STREQUAL expected_date OR NOT epoch STREQUAL expected_epoch)
    list(APPEND problems
         "${iso} gives \"${date}\" (${epoch}), not \"${expected_date}\" (${expected_epoch})")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND gzip -dc ${CHANGELOG} OUTPUT_FILE ${WORK}/changelog RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot decompress ${CHANGELOG}")
endif()
foreach(field Version Maintainer Distribution)
  execute_process(COMMAND ${PARSER} -l ${WORK}/changelog --show-field ${field}
    OUTPUT_VARIABLE value ERROR_VARIABLE errors RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    list(APPEND problems "${PARSER}: ${errors}")
  endif()
  set(parsed_${field} "${value}")
endforeach()
if(NOT parsed_Version STREQUAL VERSION)
  list(APPEND problems "newest version \"${parsed_Version}\", not \"${VERSION}\"")
endif()
if(NOT parsed_Maintainer STREQUAL MAINTAINER)
  list(APPEND problems "maintainer \"${parsed_Maintainer}\", not \"${MAINTAINER}\"")
endif()
if(NOT parsed_Distribution STREQUAL "unstable")
  list(APPEND problems "distribution \"${parsed_Distribution}\"")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "changelog:\n  ${text}")
endif()

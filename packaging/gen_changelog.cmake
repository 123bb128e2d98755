# SPDX-License-Identifier: GPL-2.0-or-later
# Reads CHANGELOG.md (releases as "## VERSION (YYYY-MM-DD)" headings, each
# followed by "- " list items) and writes it as a Debian changelog.
# Usage: cmake -DSOURCE=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=name
#              "-DMAINTAINER=Name <mail>" -P gen_changelog.cmake
# The top-level CMakeLists.txt includes this file to read the newest release
# (c64_newest_release, c64_date_epoch) without writing anything.
cmake_minimum_required(VERSION 3.21)

# The releases of FILE as a list of "VERSION|DATE" entries, newest first.
function(c64_releases file out)
  file(STRINGS ${file} headings REGEX "^## ")
  set(result "")
  foreach(line IN LISTS headings)
    if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~-]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
      message(FATAL_ERROR "${file}: release heading \"${line}\" is not \"## VERSION (YYYY-MM-DD)\"")
    endif()
    list(APPEND result "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  endforeach()
  if(NOT result)
    message(FATAL_ERROR "${file}: no release heading")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(c64_newest_release file version_out date_out)
  c64_releases(${file} releases)
  list(GET releases 0 newest)
  string(REPLACE "|" ";" newest "${newest}")
  list(GET newest 0 version)
  list(GET newest 1 date)
  set(${version_out} ${version} PARENT_SCOPE)
  set(${date_out} ${date} PARENT_SCOPE)
endfunction()

# "YYYY-MM-DD" as the RFC 5322 date of a Debian changelog trailer, at midnight UTC.
function(c64_changelog_date iso out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  set(year ${CMAKE_MATCH_1})
  set(day ${CMAKE_MATCH_3})
  math(EXPR y "${year}")
  math(EXPR m "${CMAKE_MATCH_2}")  # math() reads "08" as decimal 8
  math(EXPR d "${CMAKE_MATCH_3}")
  # Day of the week (0 = Sunday) by Sakamoto's method.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${m} - 1")
  list(GET offsets ${index} offset)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET day_names ${weekday} day_name)
  list(GET month_names ${index} month_name)
  set(${out} "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000"
      PARENT_SCOPE)
endfunction()

# "YYYY-MM-DD" as seconds since 1970-01-01 UTC, at midnight (for
# SOURCE_DATE_EPOCH), by counting days in 400-year eras from 0000-03-01.
function(c64_date_epoch iso out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  if(m LESS 3)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR year_of_era "${y} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE OR NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()  # included for the functions
endif()

foreach(var SOURCE OUTPUT PACKAGE MAINTAINER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "gen_changelog.cmake needs -D${var}=...")
  endif()
endforeach()

c64_releases(${SOURCE} releases)  # checks every heading
file(STRINGS ${SOURCE} lines)
set(text "")
set(open FALSE)  # inside a release
macro(close_release)
  if(open)
    string(APPEND text "\n -- ${MAINTAINER}  ${date}\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
    close_release()
    if(open)
      string(APPEND text "\n")
    endif()
    c64_changelog_date(${CMAKE_MATCH_2} date)
    string(APPEND text "${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(open TRUE)
  elseif(NOT open)
    continue()  # the title and the note above the first release
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${SOURCE}: \"${line}\" is neither a list item nor its continuation")
  endif()
endforeach()
close_release()
file(WRITE ${OUTPUT} "${text}")

# SPDX-License-Identifier: GPL-2.0-or-later
# What the programs carry on Windows: an icon, a version resource (product,
# version, licence) and a manifest that makes UTF-8 the programs' code page;
# the four windows are GUI programs (no console of their own). Included by the
# top-level CMakeLists.txt in Windows builds, after the programs' folders.

# c64_windows_resources(TARGET DESCRIPTION ICON): ICON is the base name of the
# PNG icons in packaging/icons (NAME-48.png, NAME-256.png).
function(c64_windows_resources target description icon)
  set(dir ${CMAKE_BINARY_DIR}/windows-resources)
  set(ico ${dir}/${icon}.ico)
  set(pngs ${PROJECT_SOURCE_DIR}/packaging/icons/${icon}-48.png
    ${PROJECT_SOURCE_DIR}/packaging/icons/${icon}-256.png)
  set(pack ${PROJECT_SOURCE_DIR}/cmake/windows/pack_ico.sh)
  if(NOT TARGET c64_icon_${icon})
    add_custom_command(OUTPUT ${ico}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND bash ${pack} ${ico} ${pngs}
      DEPENDS ${pack} ${pngs}
      COMMENT "Icon ${icon}.ico" VERBATIM)
    add_custom_target(c64_icon_${icon} DEPENDS ${ico})
  endif()
  set(C64_RC_NAME ${target})
  set(C64_RC_DESCRIPTION "${description}")
  set(C64_RC_ICON ${ico})
  set(C64_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows/utf8.manifest)
  # PROJECT_VERSION may have no minor or patch part.
  set(C64_RC_MINOR 0)
  set(C64_RC_PATCH 0)
  if(PROJECT_VERSION_MINOR)
    set(C64_RC_MINOR ${PROJECT_VERSION_MINOR})
  endif()
  if(PROJECT_VERSION_PATCH)
    set(C64_RC_PATCH ${PROJECT_VERSION_PATCH})
  endif()
  set(rc ${dir}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${ico};${C64_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} c64_icon_${icon})
endfunction()

c64_windows_resources(tape64 "tape64, the C64 tape converter" org.c64prep.Velmora)
c64_windows_resources(tapegen "tapegen, the C64 sample tape generator" org.c64prep.Velmora)
foreach(program Velmora Drunvik Ostrelle Quarnel)
  string(TOLOWER ${program} target)
  if(TARGET ${target})
    c64_windows_resources(${target} "${program}" org.c64prep.${program})
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endforeach()

# A static Qt links a program with its default platform plugin ("windows")
# only. The tests and benchmarks also take the offscreen one, on which the test
# suite drives the windows headless.
function(c64_executables_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(subdir IN LISTS subdirs)
    c64_executables_in(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

c64_executables_in(${PROJECT_SOURCE_DIR} executables)
list(REMOVE_ITEM executables velmora drunvik ostrelle quarnel)
if(TARGET Qt6::QOffscreenIntegrationPlugin)
  foreach(target IN LISTS executables)
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endforeach()
endif()

# The tests and benchmarks carry the programs' manifest too, so they run in
# the programs' code page (UTF-8) whatever the system's is. Not the stand-in
# tool: it plays a console tool without a manifest, in the system's code page.
list(REMOVE_ITEM executables tape64 tapegen fake_tool window_style)
set(manifest_rc ${CMAKE_BINARY_DIR}/windows-resources/utf8-manifest.rc)
file(WRITE ${manifest_rc}
  "// Made by cmake/windows_programs.cmake.\n"
  "#include <winresrc.h>\n"
  "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${PROJECT_SOURCE_DIR}/cmake/windows/utf8.manifest\"\n")
foreach(target IN LISTS executables)
  target_sources(${target} PRIVATE ${manifest_rc})
endforeach()

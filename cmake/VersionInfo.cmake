# Gives a program a version resource made from the project's version number.
set(TRELLVANE_AUTHOR "Quillmoth")
set(TRELLVANE_COPYRIGHT_YEAR 2026)

function(trellvane_version_info target description)
  set(VERSION_PROGRAM ${target})
  set(VERSION_FILE_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

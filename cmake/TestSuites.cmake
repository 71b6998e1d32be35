# Registers each test suite of a GoogleTest binary as one ctest test, named
# PREFIX.Suite: `ctest -R` picks suites, `ctest -j` runs them side by side,
# and a crash ends its own suite only. The suites are listed from the binary
# after every link; until the first link ctest shows one failing placeholder.
#
#   qg_add_test_suites(TARGET PREFIX [ENVIRONMENT VAR=VALUE...] [FIXTURES name...])
#
# FIXTURES: ctest fixtures every suite requires (their set-up tests run first).
set(QG_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

function(qg_add_test_suites target prefix)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT;FIXTURES" ${ARGN})
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}-suites.cmake)
  set(loader ${CMAKE_CURRENT_BINARY_DIR}/${target}-suites-loader.cmake)
  # ctest's own list separator inside the one -D value.
  string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
  string(REPLACE ";" "|" fixtures "${ARG_FIXTURES}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "BINARY=$<TARGET_FILE:${target}>" -D "PREFIX=${prefix}"
            -D "ENVIRONMENT=${environment}" -D "FIXTURES=${fixtures}" -D "OUTPUT=${listed}" -P ${QG_LIST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${loader}
    "if(EXISTS [=[${listed}]=])\n"
    "  include([=[${listed}]=])\n"
    "else()\n"
    "  add_test([=[${prefix}.NOT_BUILT]=] [=[${target}-is-not-built]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${loader})
endfunction()

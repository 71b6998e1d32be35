# Writes OUTPUT: one add_test per test suite of the GoogleTest binary BINARY
# (see TestSuites.cmake). ENVIRONMENT holds VAR=VALUE items separated by "|",
# FIXTURES the names of the fixtures each suite requires, separated by "|".
execute_process(COMMAND "${BINARY}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
string(REPLACE "|" ";" fixtures "${FIXTURES}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start at the margin and end with a dot (a typed or
  # parameterised suite adds "  # TypeParam = ..."); test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}.${suite}")
    string(APPEND script
      "add_test([=[${name}]=] [=[${BINARY}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${environment}]=])\n")
    if(fixtures)
      string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES FIXTURES_REQUIRED [=[${fixtures}]=])\n")
    endif()
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${BINARY} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${script}")

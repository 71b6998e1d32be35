# cmake -D LIBRARY=path -D NM=nm -P CheckExports.cmake
# Fails unless the two FFGL entry points are the only symbols of our own code
# that the library exports. What is not ours to hide is left out: the
# standard library's template instantiations and type names (its headers give
# them default visibility), the type names of function types that clang's
# function sanitizer emits for the sanitized build, the fuzzer's coverage
# section markers in that build, and the linker's section markers.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(ours)
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" symbol "${line}")
  # std:: names: _ZNSt..., _ZSt..., _ZNKSt..., typeinfo _ZTISt..., guards
  # _ZGVZNSt...; function types: _ZTIF..., _ZTSPF...
  if(symbol MATCHES "^_Z(GV|T[ISV])?Z?N?K?St" OR symbol MATCHES "^_ZT[IS]P?K?F"
     OR symbol MATCHES "^__(start|stop)___sancov_"
     OR symbol MATCHES "^(__bss_start|_edata|_end|_init|_fini)$")
    continue()
  endif()
  list(APPEND ours ${symbol})
endforeach()
list(SORT ours)
if(NOT ours STREQUAL "SetLogCallback;plugMain")
  message(FATAL_ERROR "${LIBRARY} exports [${ours}] of its own, expected exactly SetLogCallback and plugMain")
endif()

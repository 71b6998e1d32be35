# cmake -D LIBRARY=path -D TOOL=nm-or-objdump -P CheckEffectExports.cmake
#
# Fails unless the two FFGL entry points are the only symbols of our own code
# that the plugin library exports. A Windows DLL (read with objdump -p) must
# also be a 64-bit image that imports nothing but system DLLs: the MinGW
# runtime and GLEW are linked in, or the DLL fails to load on a user's machine.
#
# On an ELF library (read with nm -D), what is not ours to hide is left out:
# the standard library's template instantiations and type names (its headers
# give them default visibility), the type names of function types that
# clang's function sanitizer emits for the sanitized build, the fuzzer's
# coverage section markers in that build, and the linker's section markers.
cmake_policy(VERSION 3.20)

if(LIBRARY MATCHES "\\.[dD][lL][lL]$")
  execute_process(COMMAND ${TOOL} -p ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
else()
  execute_process(COMMAND ${TOOL} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} cannot read ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")

set(ours)
if(LIBRARY MATCHES "\\.[dD][lL][lL]$")
  if(NOT listing MATCHES "file format pei-x86-64")
    message(FATAL_ERROR "${LIBRARY} is not a 64-bit Windows image")
  endif()
  # The export name table: lines "[   0] name" after its heading. The import
  # table: "DLL Name: name" lines.
  set(inside FALSE)
  set(imports)
  foreach(line ${lines})
    if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
      set(inside TRUE)
    elseif(inside AND line MATCHES "^[ \t]*\\[[ \t]*[0-9]+\\][ \t]*([^ \t\r]+)")
      list(APPEND ours ${CMAKE_MATCH_1})
    else()
      set(inside FALSE)
    endif()
    if(line MATCHES "^[ \t]*DLL Name:[ \t]*([^ \t\r]+)")
      string(TOLOWER "${CMAKE_MATCH_1}" imported)
      list(APPEND imports ${imported})
    endif()
  endforeach()
  set(system kernel32.dll user32.dll gdi32.dll opengl32.dll msvcrt.dll)
  foreach(imported ${imports})
    if(NOT imported IN_LIST system)
      message(FATAL_ERROR "${LIBRARY} imports ${imported}, which is not a Windows system DLL")
    endif()
  endforeach()
else()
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
endif()
list(SORT ours)
if(NOT ours STREQUAL "SetLogCallback;plugMain")
  message(FATAL_ERROR "${LIBRARY} exports [${ours}] of its own, expected exactly SetLogCallback and plugMain")
endif()

# qarfx_add_effect(NAME SOURCES file... [VERSION major.minor] [OUTPUT_NAME name])
#
# Makes the plugin library NAME of one effect on the QarFX framework, the way
# the product's own library is made: C++17, warnings as errors
# (QARFX_EFFECT_WARNINGS), hidden visibility so that only plugMain and
# SetLogCallback leave the library, the runtime linked in on Windows, and an
# export check after every link that fails the build when anything else is
# exported (or, for a DLL, when it imports more than system DLLs).
#
# The effect's version header, version/PluginVersion.h (version::kMajor,
# version::kMinor, version::kText), is generated from VERSION, or from the
# project's version when VERSION is not given (1.0 when the project has
# none).
#
# Read by the installed package (find_package(QarFX)) and by the framework's
# own build; both define QarFX::framework first.

set(_QARFX_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(QARFX_EFFECT_WARNINGS -Wall -Wextra -Werror CACHE STRING "Compiler options for an effect's own sources")

function(qarfx_add_effect name)
  cmake_parse_arguments(ARG "" "VERSION;OUTPUT_NAME" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qarfx_add_effect(${name}): no SOURCES")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qarfx_add_effect(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(version "${ARG_VERSION}")
  if(version STREQUAL "")
    set(version "${PROJECT_VERSION}")
  endif()
  if(version STREQUAL "")
    set(version 1.0)
  endif()
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "qarfx_add_effect(${name}): VERSION must start with major.minor, for example 1.0; it is '${version}'")
  endif()
  set(PROJECT_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(PROJECT_VERSION_MINOR ${CMAKE_MATCH_2})
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${name}-generated")
  configure_file("${_QARFX_CMAKE_DIR}/PluginVersion.h.in" "${generated}/version/PluginVersion.h" @ONLY)

  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_STANDARD 17
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  target_include_directories(${name} PRIVATE "${generated}")
  target_compile_options(${name} PRIVATE ${QARFX_EFFECT_WARNINGS})
  target_link_libraries(${name} PRIVATE QarFX::framework)
  if(WIN32)
    # Wine and users' machines have no MinGW runtime DLLs: everything is
    # linked in.
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
    # No symbol table outside Debug builds, as the product's DLL: Windows
    # tools cannot read it and it doubles the size.
    target_link_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)
    set(tool "${CMAKE_OBJDUMP}")
  else()
    set(tool "${CMAKE_NM}")
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "LIBRARY=$<TARGET_FILE:${name}>" -D "TOOL=${tool}"
            -P "${_QARFX_CMAKE_DIR}/CheckEffectExports.cmake"
    COMMENT "Checking what ${name} exports"
    VERBATIM)
endfunction()

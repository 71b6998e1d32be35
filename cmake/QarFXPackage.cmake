# The framework as a package for effects built outside this tree:
#   cmake --install build --prefix P
# gives P/include/qarfx (the framework's headers: the folders below effects/),
# P/lib/libqarfx.a, and P/lib/cmake/QarFX (find_package(QarFX), the function
# qarfx_add_effect and, from the Windows build, GLEW and the toolchain file).
#
# Inside this tree QarFX::framework is the same framework, so the tree's own
# effects beside the product are made by the same qarfx_add_effect.

add_library(qarfx STATIC)
foreach(library ${QG_FRAMEWORK_LIBRARIES})
  target_sources(qarfx PRIVATE $<TARGET_OBJECTS:${library}>)
endforeach()

add_library(qarfx_framework INTERFACE)
target_link_libraries(qarfx_framework INTERFACE qg_framework)
add_library(QarFX::framework ALIAS qarfx_framework)
include(${CMAKE_SOURCE_DIR}/cmake/QarFXEffect.cmake)

set(QARFX_PACKAGE_DIR lib/cmake/QarFX)
install(TARGETS qarfx ARCHIVE DESTINATION lib)
foreach(folder ${QG_FRAMEWORK_FOLDERS})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}/ DESTINATION include/qarfx/${folder} FILES_MATCHING PATTERN "*.h")
endforeach()

set(QARFX_ARCHIVE ${CMAKE_STATIC_LIBRARY_PREFIX}qarfx${CMAKE_STATIC_LIBRARY_SUFFIX})
if(WIN32)
  set(QARFX_BUILT_FOR "Windows (MinGW-w64)")
  set(QARFX_EXTRA_DEFINITIONS GLEW_STATIC)
  install(FILES ${QG_MINGW_GLEW_DIR}/lib/libglew32.a DESTINATION lib)
  install(DIRECTORY ${QG_MINGW_GLEW_DIR}/include/GL DESTINATION include/qarfx)
  if(EXISTS ${QG_MINGW_GLEW_DIR}/COPYRIGHT)
    install(FILES ${QG_MINGW_GLEW_DIR}/COPYRIGHT DESTINATION ${QARFX_PACKAGE_DIR} RENAME GLEW-COPYRIGHT)
  endif()
else()
  set(QARFX_BUILT_FOR "Linux")
  set(QARFX_EXTRA_DEFINITIONS "")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/QarFXConfig.cmake.in ${CMAKE_BINARY_DIR}/package/QarFXConfig.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/QarFXConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_BINARY_DIR}/package/QarFXConfig.cmake
    ${CMAKE_BINARY_DIR}/package/QarFXConfigVersion.cmake
    ${CMAKE_SOURCE_DIR}/cmake/QarFXEffect.cmake
    ${CMAKE_SOURCE_DIR}/cmake/CheckEffectExports.cmake
    ${CMAKE_SOURCE_DIR}/cmake/PluginVersion.h.in
    ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
  DESTINATION ${QARFX_PACKAGE_DIR})
# The skeleton command: writes a new effect's folder that builds and draws.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/qarfx-new-effect DESTINATION bin)

# One object library per source folder of the plugin, linked in the direction
# of the folders' dependencies:
#
#   effects -> debris -> fx -> plugin -> gl -> ffgl -> platform
#   (fx, debris and effects also read shaders, which are text)
#
# Every library compiles against a view of the source tree that holds its own
# folder and the folders it may use, and nothing else, so an include of a
# folder above it fails to compile ("No such file or directory").

set(QG_INCLUDE_VIEWS ${CMAKE_BINARY_DIR}/include-views)

# qg_include_view(VIEW folder...): ${QG_INCLUDE_VIEWS}/VIEW, holding links to
# the given top-level folders of the source tree and nothing else.
function(qg_include_view view_name)
  set(view ${QG_INCLUDE_VIEWS}/${view_name})
  file(MAKE_DIRECTORY ${view})
  foreach(seen ${ARGN})
    if(NOT EXISTS ${view}/${seen})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${view}/${seen} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# qg_folder_library(NAME FOLDER SEES folder... LINKS target...)
function(qg_folder_library name folder)
  cmake_parse_arguments(ARG "" "" "SEES;LINKS" ${ARGN})
  set(view ${QG_INCLUDE_VIEWS}/${folder})
  qg_include_view(${folder} ${folder} ${ARG_SEES})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PRIVATE ${view})
  target_compile_definitions(${name} PUBLIC GLEW_NO_GLU)
  target_compile_options(${name} PRIVATE ${QG_PLUGIN_WARNINGS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC qg_gl_loader ${ARG_LINKS})
endfunction()

qg_folder_library(qg_platform platform)
qg_folder_library(qg_ffgl ffgl SEES platform LINKS qg_platform)
qg_folder_library(qg_gl gl SEES platform ffgl LINKS qg_ffgl)
qg_folder_library(qg_plugin plugin SEES platform ffgl gl LINKS qg_gl)
qg_folder_library(qg_fx fx SEES platform ffgl gl plugin shaders LINKS qg_plugin)
qg_folder_library(qg_debris debris SEES platform ffgl gl plugin fx shaders LINKS qg_fx)
qg_folder_library(qg_effects effects SEES platform ffgl gl plugin fx debris shaders LINKS qg_debris)

# The version header made from VERSION goes into the effects' view alone, as
# version/PluginVersion.h: the effect's registration is its only reader, and
# the folders below keep their views unchanged.
configure_file(${CMAKE_SOURCE_DIR}/cmake/PluginVersion.h.in ${QG_INCLUDE_VIEWS}/effects/version/PluginVersion.h @ONLY)

# The framework: every folder below effects/. It registers no plugin, so an
# effect built on it in a library of its own brings its own registration: one
# library, one effect. (qg_core below holds the same objects and effects/; a
# target links one of the two, never both.)
set(QG_FRAMEWORK_FOLDERS platform ffgl gl plugin fx debris shaders)
set(QG_FRAMEWORK_LIBRARIES qg_platform qg_ffgl qg_gl qg_plugin qg_fx qg_debris)
add_library(qg_framework INTERFACE)
foreach(library ${QG_FRAMEWORK_LIBRARIES})
  target_sources(qg_framework INTERFACE $<TARGET_OBJECTS:${library}>)
endforeach()
# An effect on the framework compiles against the framework's folders alone.
qg_include_view(framework ${QG_FRAMEWORK_FOLDERS})
target_include_directories(qg_framework INTERFACE ${QG_INCLUDE_VIEWS}/framework)
target_compile_definitions(qg_framework INTERFACE GLEW_NO_GLU)
target_link_libraries(qg_framework INTERFACE qg_gl_loader)

set(QG_FOLDER_LIBRARIES ${QG_FRAMEWORK_LIBRARIES} qg_effects)

# The whole plugin's code, for the shipped library and for the tests and tools
# that drive its parts directly (they see the whole source tree).
add_library(qg_core INTERFACE)
foreach(library ${QG_FOLDER_LIBRARIES})
  target_sources(qg_core INTERFACE $<TARGET_OBJECTS:${library}>)
endforeach()
target_include_directories(qg_core INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(qg_core INTERFACE GLEW_NO_GLU)
target_link_libraries(qg_core INTERFACE qg_gl_loader)

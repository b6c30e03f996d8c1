# Each folder's sources are found by pattern, so adding a file needs no edit here; a folder that
# has none stops the configure rather than leave its part out of the build.
function(tarvel_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    if(NOT found)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no sources")
    endif()
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A program: every source of its folder in a library (which the tests link too), and an
# executable of its wWinMain file plus, off Windows, the host's main().
function(tarvel_program name library main_file)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${main_file})
    message(FATAL_ERROR "${name}: its main file ${CMAKE_CURRENT_SOURCE_DIR}/${main_file} is missing")
  endif()
  file(GLOB_RECURSE src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER src EXCLUDE REGEX "/${main_file}$")
  if(NOT src)
    message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} has no sources beside ${main_file}")
  endif()
  add_library(${library} STATIC ${src})
  target_link_libraries(${library} PUBLIC tarvel_shared tarvel_platform)
  if(WIN32)
    add_executable(${name} WIN32 ${main_file})
  else()
    add_executable(${name} ${main_file} $<TARGET_OBJECTS:tarvel_entry>)
    target_link_options(${name} PRIVATE
                        "LINKER:--dynamic-list=${TARVEL_ROOT}/cmake/device_library_exports.list")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${TARVEL_ROOT}/cmake/device_library_exports.list)
    # The C++ runtime linked in: loading and relocating its shared library is a tenth of a start.
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  target_link_libraries(${name} PRIVATE ${library} tarvel_shared tarvel_platform)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} SUFFIX .exe
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# Each layer of internal/ is a library of its own, and what a layer's code may include is what it
# links: no library has the project's root as an include directory. Instead each one's headers
# are reached through a directory of symbolic links in the build tree,
# <build>/layers/NAME/internal/FOLDER -> the source folder (or single headers, for a library of
# interfaces only), which is the one include directory that the library passes on. An include of
# a layer that is not linked finds no file, so the build fails. So that a header that no source of
# its own layer includes is held to the same rule, each layer's headers are also compiled
# together, against that layer alone (the target NAME_headers).

# drusk_add_layer(NAME [INTERFACE] PATHS path...): the library NAME whose users see exactly the
# folders or headers PATHS (relative to the project's root); INTERFACE makes a library of headers
# only. Sources are added with target_sources, the layers below with target_link_libraries.
function(drusk_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "PATHS")
  set(farm ${PROJECT_BINARY_DIR}/layers/${name})
  # Built afresh at each configure, so that a path taken off the list is gone.
  file(REMOVE_RECURSE ${farm})
  foreach(path IN LISTS arg_PATHS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "drusk_add_layer(${name}): no ${path}")
    endif()
    get_filename_component(parent ${farm}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${farm}/${path} SYMBOLIC)
  endforeach()
  if(arg_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${farm})
  else()
    add_library(${name} STATIC)
    target_include_directories(${name} PUBLIC ${farm})
  endif()
  drusk_check_layer_headers(${name} ${arg_PATHS})
endfunction()

# drusk_check_layer_headers(NAME path...): the object library NAME_headers, one source that
# includes every header under the PATHS, built with what NAME's own sources see.
function(drusk_check_layer_headers name)
  set(includes "")
  foreach(path IN LISTS ARGN)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${path})
      file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
           ${PROJECT_SOURCE_DIR}/${path}/*.hpp)
    else()
      set(headers ${path})
    endif()
    foreach(header IN LISTS headers)
      string(APPEND includes "#include \"${header}\"\n")
    endforeach()
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_headers.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "${includes}")
  add_library(${name}_headers OBJECT ${source})
  target_link_libraries(${name}_headers PRIVATE ${name})
  # What the layer's own sources see besides, such as a third-party header of a private one.
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name}_headers PRIVATE
                               $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  endif()
endfunction()

# folivant_library(<folder> <sources>...): the library of one folder under src/, folivant_<folder>.
#
# Its headers are included as "<folder>/Header.h" through an include path that shows this folder
# alone (a folder of the build tree holding one link to it). A library sees another's headers only
# by linking it, so an include of a folder the library does not depend on fails to compile; the
# include-check test keeps the written-down directions.
function(folivant_library folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  add_library(folivant_${folder} STATIC ${ARGN})
  target_include_directories(folivant_${folder} PUBLIC ${root})
endfunction()

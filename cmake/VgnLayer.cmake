# The build keeps the layers: each target sees, through its own include root, only its own
# folder and the folders of the targets it links. An include that runs up a layer does not
# compile.
#
# vgn_layer(TARGET FOLDER [DEPS target...] [LIBS lib...])
#   FOLDER is the target's folder below src/ ("report/model"); the target is included as
#   "report/model/Band.h". DEPS are project targets (their folders become visible);
#   WHOLE_DEPS are linked whole (their objects register themselves; nothing references them).
#   PRIVATE_DEPS are linked privately (a shared library holding static layers). LIBS and
#   PRIVATE_LIBS are other libraries (Qt, system libraries).
function(vgn_layer target folder)
  cmake_parse_arguments(L "" "" "DEPS;PRIVATE_DEPS;WHOLE_DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(folders ${folder})
  foreach(dep ${L_DEPS} ${L_PRIVATE_DEPS} ${L_WHOLE_DEPS})
    get_property(depFolders GLOBAL PROPERTY VGN_LAYER_FOLDERS_${dep})
    if(NOT depFolders)
      message(FATAL_ERROR "vgn_layer(${target}): ${dep} is not a layer target defined before it")
    endif()
    list(APPEND folders ${depFolders})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY VGN_LAYER_FOLDERS_${target} ${folders})

  set(includeRoot ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${includeRoot})
  foreach(f ${folders})
    get_filename_component(parent ${includeRoot}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${f} ${includeRoot}/${f} SYMBOLIC)
  endforeach()

  foreach(dep ${L_WHOLE_DEPS})
    list(APPEND L_PRIVATE_DEPS "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${includeRoot})
    target_link_libraries(${target} PRIVATE ${L_DEPS} ${L_PRIVATE_DEPS} ${L_LIBS} ${L_PRIVATE_LIBS})
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${includeRoot}>)
    target_link_libraries(${target} PUBLIC ${L_DEPS} ${L_LIBS} PRIVATE ${L_PRIVATE_DEPS} ${L_PRIVATE_LIBS})
  endif()
endfunction()

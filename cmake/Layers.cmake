# The layers state their direction in the build. Every include names its folder from the source
# root, so the compiler alone would let any file include any header. Here each program and
# library may include only the headers of its own folder and of the libraries it links (directly
# or through them); a wrong-way include fails the build of the target that has it, with the file,
# the line and the folders it may include. The links themselves are the one statement of the
# layers: nothing here repeats them.

set(TOLVA_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/LayerOf.cmake)

# The folder (from the source root) that a target's sources live in.
function(_tolva_target_folder target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# Every project library a target links, directly or through another.
function(_tolva_linked target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      if(link MATCHES "^tolva_" AND TARGET ${link} AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# tolva_check_layers(TARGET...): a check before each target's build. The folders of all the
# targets named are the project's layers; an include of any other path is not judged.
function(tolva_check_layers)
  set(targets)
  set(folders)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      list(APPEND targets ${target})
      _tolva_target_folder(${target} folder)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(target IN LISTS targets)
    _tolva_target_folder(${target} own)
    set(allowed ${own})
    _tolva_linked(${target} linked)
    foreach(link IN LISTS linked)
      _tolva_target_folder(${link} folder)
      list(APPEND allowed ${folder})
    endforeach()
    # The target's files: its sources and the headers of its folder (not those of a folder
    # below it that is a layer of its own).
    get_target_property(dir ${target} SOURCE_DIR)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.inc)
    get_target_property(sources ${target} SOURCES)
    set(files)
    foreach(file IN LISTS sources headers)
      if(NOT file MATCHES "\\.(cpp|h|inc)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${file})
        set(file ${dir}/${file})
      endif()
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${file})
      tolva_layer_of(${path} "${folders}" owner)
      if(owner STREQUAL own)
        list(APPEND files ${path})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    set(config ${CMAKE_BINARY_DIR}/layers/${target}.cmake)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${target}.checked)
    file(WRITE ${config}.in "set(TARGET ${target})\nset(ROOT \"${PROJECT_SOURCE_DIR}\")\n"
                            "set(FILES \"${files}\")\nset(ALLOWED \"${allowed}\")\n"
                            "set(FOLDERS \"${folders}\")\n")
    configure_file(${config}.in ${config} COPYONLY)
    list(TRANSFORM files PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE depends)
    add_custom_command(OUTPUT ${stamp}
                       COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -DSTAMP=${stamp}
                               -P ${TOLVA_LAYER_CHECK}
                       DEPENDS ${depends} ${config} ${TOLVA_LAYER_CHECK}
                               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerOf.cmake
                       COMMENT "Checking the includes of ${target} against its layers" VERBATIM)
    add_custom_target(${target}_layers DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layers)
  endforeach()
endfunction()

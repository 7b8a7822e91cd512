# tolva_layer_of(PATH FOLDERS OUT): the layer a path (from the source root) belongs to, the longest
# of the project's folders that it lies in; empty when it lies in none. Used where the layers are
# set up (Layers.cmake) and where includes are checked against them (CheckLayers.cmake).
function(tolva_layer_of path folders out)
  set(layer "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${layer}" best)
    if(path MATCHES "^${folder}/" AND length GREATER best)
      set(layer ${folder})
    endif()
  endforeach()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

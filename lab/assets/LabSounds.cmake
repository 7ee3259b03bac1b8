# lab_sound_tags(SOUNDS SEEK OUT): in OUT, one DefineSound per Au_*.mp3 in
# the folder SOUNDS (ids from 1000, in name order) and the SymbolClass line
# binding each to its file's name. Every sound's seek is SEEK, the lead-in
# the encoder and a decoder add.
function(lab_sound_tags SOUNDS SEEK OUT)
  file(GLOB sounds ${SOUNDS}/Au_*.mp3)
  list(SORT sounds)
  set(tags "")
  set(bindings "")
  set(id 1000)
  foreach(sound ${sounds})
    get_filename_component(name ${sound} NAME_WE)
    file(READ ${sound} bytes HEX)
    string(APPEND tags "DefineSound id=${id} seek=${SEEK} mp3=${bytes}\n")
    list(APPEND bindings "${id}:\"${name}\"")
    math(EXPR id "${id} + 1")
  endforeach()
  list(JOIN bindings "," bindings)
  string(APPEND tags "SymbolClass symbols=${bindings}")
  set(${OUT} "${tags}" PARENT_SCOPE)
endfunction()

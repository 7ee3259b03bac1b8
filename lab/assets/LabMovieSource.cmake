# Writes OUT from IN with @LAB_SYMBOLS@ replaced by the text of SYMBOLS and
# @LAB_SOUNDS@ by one DefineSound per Au_*.mp3 in SOUNDS (ids from 1000, in
# name order) and the SymbolClass line binding each to its file's name.
# Every sound's seek is SEEK, the lead-in the encoder and a decoder add.
file(READ ${SYMBOLS} LAB_SYMBOLS)
file(GLOB sounds ${SOUNDS}/Au_*.mp3)
list(SORT sounds)
set(LAB_SOUNDS "")
set(bindings "")
set(id 1000)
foreach(sound ${sounds})
  get_filename_component(name ${sound} NAME_WE)
  file(READ ${sound} bytes HEX)
  string(APPEND LAB_SOUNDS "DefineSound id=${id} seek=${SEEK} mp3=${bytes}\n")
  list(APPEND bindings "${id}:\"${name}\"")
  math(EXPR id "${id} + 1")
endforeach()
list(JOIN bindings "," bindings)
string(APPEND LAB_SOUNDS "SymbolClass symbols=${bindings}")
configure_file(${IN} ${OUT} @ONLY)

# Writes OUT from IN: @LAB_SYMBOLS@ is the text of SYMBOLS without its
# SymbolClass line, @SCENE_BINDINGS@ that line's entries for the classes
# named in CLASSES (a ;-list; NAME=QUALIFIED binds NAME's symbol to QUALIFIED), @LAB_SOUNDS@ the sounds of the folder SOUNDS
# bound to their names (LabSounds.cmake), and @LAB_BLOCK@ the SHA-1 of the
# block file TVX, the identifier its reference form names.
include(${CMAKE_CURRENT_LIST_DIR}/LabSounds.cmake)
lab_sound_tags(${SOUNDS} ${SEEK} LAB_SOUNDS)
file(READ ${SYMBOLS} LAB_SYMBOLS)
string(REGEX MATCH "SymbolClass symbols=[^\n]*" line "${LAB_SYMBOLS}")
string(REGEX REPLACE "SymbolClass symbols=[^\n]*\n?" "" LAB_SYMBOLS "${LAB_SYMBOLS}")
set(bindings "")
# An entry NAME=QUALIFIED binds the symbol of NAME to the class QUALIFIED.
foreach(class ${CLASSES})
  set(qualified ${class})
  if(class MATCHES "^([^=]+)=(.+)$")
    set(class ${CMAKE_MATCH_1})
    set(qualified ${CMAKE_MATCH_2})
  endif()
  string(REGEX MATCH "([0-9]+):\"${class}\"" entry "${line}")
  if(NOT entry)
    message(FATAL_ERROR "SceneMovieSource: no symbol bound to ${class}")
  endif()
  list(APPEND bindings "${CMAKE_MATCH_1}:\"${qualified}\"")
endforeach()
list(JOIN bindings "," SCENE_BINDINGS)
file(SHA1 ${TVX} LAB_BLOCK)
configure_file(${IN} ${OUT} @ONLY)

# Writes OUT from IN: @LAB_SYMBOLS@ is the text of SYMBOLS without its
# SymbolClass line, @LAB_SOUNDS@ the sounds of the folder SOUNDS bound to
# their names (LabSounds.cmake), @LAB_BLOCK@ the SHA-1 of the block file
# TVX (the identifier its reference form names), @LOGO_ID@ the logo clip's
# symbol, @GLASS_ID@ the vessel's glass (the Background clip), and @LAB_BINDINGS@ the entries binding each symbol to the block's
# class of that name. The block's classes are read from IDS (the block's
# generated ids header): a symbol named "pkg.Name" binds to pkg.Name when the
# block has it, else to the block's first class called Name in any package;
# a symbol whose class the block does not have yet stays unbound, so the
# movie binds what the program has.
include(${CMAKE_CURRENT_LIST_DIR}/../assets/LabSounds.cmake)
lab_sound_tags(${SOUNDS} ${SEEK} LAB_SOUNDS)
file(READ ${SYMBOLS} LAB_SYMBOLS)
string(REGEX MATCH "SymbolClass symbols=[^\n]*" line "${LAB_SYMBOLS}")
string(REGEX REPLACE "SymbolClass symbols=[^\n]*\n?" "" LAB_SYMBOLS "${LAB_SYMBOLS}")

file(READ ${IDS} ids)
string(REGEX MATCHALL "{\"[A-Za-z0-9_.]*\", \"[A-Za-z0-9_]+\"}" classes "${ids}")
set(known "")
foreach(entry ${classes})
  string(REGEX MATCH "{\"([A-Za-z0-9_.]*)\", \"([A-Za-z0-9_]+)\"}" _ "${entry}")
  if(CMAKE_MATCH_1)
    list(APPEND known "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  else()
    list(APPEND known "${CMAKE_MATCH_2}")
  endif()
endforeach()

set(LAB_BINDINGS "")
set(LOGO_ID "")
set(GLASS_ID "")
string(REGEX MATCHALL "[0-9]+:\"[^\"]+\"" symbols "${line}")
foreach(symbol ${symbols})
  string(REGEX MATCH "([0-9]+):\"([^\"]+)\"" _ "${symbol}")
  set(id ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  string(REGEX REPLACE "^.*\\." "" short "${name}")
  if(short STREQUAL "Logo_1")
    set(LOGO_ID ${id})
  elseif(name STREQUAL "Background")
    set(GLASS_ID ${id})
  endif()
  set(bound "")
  list(FIND known "${name}" exact)
  if(NOT exact EQUAL -1)
    set(bound "${name}")
  else()
    foreach(candidate ${known})
      if(candidate STREQUAL short OR candidate MATCHES "\\.${short}$")
        set(bound "${candidate}")
        break()
      endif()
    endforeach()
  endif()
  if(bound)
    string(APPEND LAB_BINDINGS ",${id}:\"${bound}\"")
  endif()
endforeach()
if(NOT LOGO_ID OR NOT GLASS_ID)
  message(FATAL_ERROR "BundleMovieSource: no logo or no Background symbol in ${SYMBOLS}")
endif()
file(SHA1 ${TVX} LAB_BLOCK)
configure_file(${IN} ${OUT} @ONLY)

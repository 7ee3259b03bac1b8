# Writes OUT from IN with @DOCCLASS_BLOCK@ (and, given PARTS_TVX,
# @DOCPARTS_BLOCK@) replaced by the SHA-1 of the block file TVX (PARTS_TVX):
# the identifier its reference form names; given FONT, @FONT_LINE@ by that
# file's font line (as InsertFont.cmake does); given BINARY, @BINARY_HEX@ by
# that file's bytes in hex.
file(SHA1 ${TVX} digest)
set(DOCCLASS_BLOCK ${digest})
if(PARTS_TVX)
  file(SHA1 ${PARTS_TVX} digest)
  set(DOCPARTS_BLOCK ${digest})
endif()
if(FONT)
  file(READ ${FONT} FONT_LINE)
  string(STRIP "${FONT_LINE}" FONT_LINE)
endif()
if(BINARY)
  file(READ ${BINARY} BINARY_HEX HEX)
endif()
configure_file(${IN} ${OUT} @ONLY)

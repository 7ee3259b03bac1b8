# Writes OUT from IN with @DEMO_BLOCK@ replaced by the SHA-1 of the block
# file TVX (the identifier its reference form names) and @EMBLEM_PNG@ by the
# bytes of the PNG file PNG in hex.
file(SHA1 ${TVX} DEMO_BLOCK)
file(READ ${PNG} EMBLEM_PNG HEX)
configure_file(${IN} ${OUT} @ONLY)

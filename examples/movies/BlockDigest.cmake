# Writes OUT from IN with @DOCCLASS_BLOCK@ replaced by the SHA-1 of the
# block file TVX (the identifier its reference form names).
file(SHA1 ${TVX} digest)
set(DOCCLASS_BLOCK ${digest})
configure_file(${IN} ${OUT} @ONLY)

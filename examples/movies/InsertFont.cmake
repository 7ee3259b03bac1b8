# Writes OUT from IN with @FONT_LINE@ replaced by the contents of FONT (a
# font line of the movie text form).
file(READ ${FONT} FONT_LINE)
string(STRIP "${FONT_LINE}" FONT_LINE)
configure_file(${IN} ${OUT} @ONLY)

# Writes OUT from IN with @LAB_SYMBOLS@ replaced by the text of SYMBOLS and
# @LAB_SOUNDS@ by the sounds of the folder SOUNDS bound to their names
# (LabSounds.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/LabSounds.cmake)
file(READ ${SYMBOLS} LAB_SYMBOLS)
lab_sound_tags(${SOUNDS} ${SEEK} LAB_SOUNDS)
configure_file(${IN} ${OUT} @ONLY)

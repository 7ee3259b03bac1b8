# Writes OUT from the movie text IN with an EnableTelemetry tag (no
# password) after its SetBackgroundColor line.
file(READ ${IN} text)
string(REGEX REPLACE "(\nSetBackgroundColor[^\n]*\n)" "\\1EnableTelemetry\n" text "${text}")
if(NOT text MATCHES "\nEnableTelemetry\n")
  message(FATAL_ERROR "${IN} has no SetBackgroundColor line")
endif()
file(WRITE ${OUT} "${text}")

# cmake -DNINJA=... -DBUILD_DIR=... -DOUTPUT=... -P GenerationInputs.cmake
# Fails when making OUTPUT (a generated script block header) needs an object
# or library other than base's, the TVX tools' and the generator's: the
# blocks are generated while the VM libraries still compile.
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t inputs ${OUTPUT}
  OUTPUT_VARIABLE inputs RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja -t inputs ${OUTPUT} failed (${status})")
endif()
string(REPLACE "\n" ";" inputs "${inputs}")
set(allowed "^(base/|tools/tvx/|tools/declgen/)")
set(waited)
set(built 0)
foreach(input IN LISTS inputs)
  if(input MATCHES "\\.(o|a)$")
    math(EXPR built "${built} + 1")
    if(NOT input MATCHES "${allowed}")
      list(APPEND waited ${input})
    endif()
  endif()
endforeach()
if(built EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} has no built inputs: not the generator's output?")
endif()
if(waited)
  list(JOIN waited "\n  " text)
  message(FATAL_ERROR "generating ${OUTPUT} waits for\n  ${text}")
endif()
message(STATUS "${OUTPUT}: ${built} built inputs, all from base, tools/tvx and tools/declgen")

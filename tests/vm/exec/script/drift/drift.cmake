# Generates the Drift block's header with declgen and compiles DriftBody.cpp
# against it twice: with the declared parameter type it must compile, with
# another one it must fail, naming the drifted method.
# Inputs: DECLGEN, CXX, SOURCE_DIR, WORK_DIR.

set(here ${CMAKE_CURRENT_LIST_DIR})
set(out ${WORK_DIR}/scriptblocks/drift)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${out})
execute_process(
  COMMAND ${DECLGEN} --block drift --out-dir ${out} --include-prefix scriptblocks/drift/
          --use ${SOURCE_DIR}/vm/builtins/decls/Object.decl --use ${SOURCE_DIR}/vm/builtins/decls/Primitives.decl
          ${here}/Drift.decl
  RESULT_VARIABLE generated
  ERROR_VARIABLE generator_errors)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "declgen failed: ${generator_errors}")
endif()

function(compile_body param result output)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR} -I${WORK_DIR} -DDRIFT_PARAM=${param}
            ${here}/DriftBody.cpp
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile_body(int32_t declared_rc declared_output)
if(NOT declared_rc EQUAL 0)
  message(FATAL_ERROR "the body with the declared parameter type does not compile:\n${declared_output}")
endif()
compile_body(double drifted_rc drifted_output)
if(drifted_rc EQUAL 0)
  message(FATAL_ERROR "a body whose parameter type drifted from its declaration compiled")
endif()
if(NOT drifted_output MATCHES "DriftBodies::scale")
  message(FATAL_ERROR "the drifted body failed for another reason:\n${drifted_output}")
endif()
message(STATUS "the drifted body fails to compile, the declared one compiles")

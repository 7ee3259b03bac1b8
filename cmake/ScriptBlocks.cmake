# qx_add_script_block(<name> DECLS <file>... [USES <file>...] [LINK <target>...])
# Runs declgen on a block's declaration files at build time into
# generated/scriptblocks/<name>/ and compiles the generated block source, the
# bindings tables and the thunks of each declaration file
# (bindings/<Stem>Bindings.cpp) into the static library <name>_block. USES
# names the declaration files of the blocks this one refers to (relative to the calling folder); LINK the
# libraries holding the block's native classes and compiled bodies. Includes:
# "scriptblocks/<name>/<Name>BlockIds.h", "scriptblocks/<name>/ids/<Class>Ids.h",
# "scriptblocks/<name>/classes/<Class>.h".
function(qx_add_script_block name)
  cmake_parse_arguments(ARG "" "" "DECLS;USES;LINK" ${ARGN})
  set(out_dir ${PROJECT_BINARY_DIR}/generated/scriptblocks/${name})
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  set(stem ${first}${rest})
  set(header ${out_dir}/${stem}BlockIds.h)
  set(source ${out_dir}/${stem}Block.cpp)
  set(bindings ${out_dir}/${stem}Bindings.cpp)
  set(tvx ${out_dir}/${name}.tvx)
  list(TRANSFORM ARG_DECLS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE decls)
  list(TRANSFORM ARG_USES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE uses)
  # One source of thunks per declaration file, named after it (declgen's bindingShardName).
  set(shards)
  foreach(decl ${ARG_DECLS})
    get_filename_component(decl_stem ${decl} NAME_WE)
    list(APPEND shards ${out_dir}/bindings/${decl_stem}Bindings.cpp)
  endforeach()
  set(use_args)
  foreach(used ${uses})
    list(APPEND use_args --use ${used})
  endforeach()
  # The class headers (ids/, classes/) are the command's outputs too, or an
  # object including only them would be judged before the command rewrites
  # them and stay stale for a whole build. Their names follow the classes,
  # so declgen lists what it wrote; the list of the last run is read here,
  # and a changed list configures again. Before the first run it is empty.
  set(listing ${out_dir}/outputs.txt)
  if(NOT EXISTS ${listing})
    file(WRITE ${listing} "")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listing})
  file(STRINGS ${listing} listed)
  list(TRANSFORM listed PREPEND ${out_dir}/)
  set(class_headers ${listed})
  list(REMOVE_ITEM class_headers ${header} ${source} ${bindings} ${shards})
  add_custom_command(
    OUTPUT ${header} ${source} ${bindings} ${shards} ${tvx}
    BYPRODUCTS ${class_headers}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND declgen --block ${name} --out-dir ${out_dir} --include-prefix scriptblocks/${name}/
            --tvx ${tvx} --outputs ${listing} ${use_args} ${decls}
    DEPENDS declgen ${decls} ${uses}
    COMMENT "Generating the ${name} script block"
    VERBATIM)
  add_custom_target(${name}_block_generated DEPENDS ${header} ${source} ${bindings} ${shards})
  qx_add_library(${name}_block SOURCES ${source} ${bindings} ${shards} ${header} DEPS vm_exec ${ARG_LINK})
  set_property(TARGET ${name}_block PROPERTY QX_BLOCK_TVX ${tvx})
endfunction()

# libjxr's codestream codec as scripts/setup builds it (scripts/jxrlib: Debian's
# source with the patches of scripts/patches/libjxr) into .cache/jxrlib. The
# fuzz preset links the instrumented build; everything else the plain one.
# The system's libjxr is never linked: its decoder reads out of bounds on
# damaged codestreams.
if(QX_BUILD_FUZZERS)
  set(_qx_jxrlib_variant fuzz)
else()
  set(_qx_jxrlib_variant plain)
endif()
set(_qx_jxrlib_dir "${PROJECT_SOURCE_DIR}/.cache/jxrlib/${_qx_jxrlib_variant}")
if(NOT EXISTS "${_qx_jxrlib_dir}/lib/libjpegxr.a" OR NOT EXISTS "${_qx_jxrlib_dir}/stamp")
  message(FATAL_ERROR "The patched libjxr build is missing (${_qx_jxrlib_dir}): run scripts/setup")
endif()
# The stamp lists the patches it was built with; a changed patch needs a new build.
file(GLOB _qx_jxrlib_patches "${PROJECT_SOURCE_DIR}/scripts/patches/libjxr/*.patch")
file(READ "${_qx_jxrlib_dir}/stamp" _qx_jxrlib_stamp)
foreach(_patch IN LISTS _qx_jxrlib_patches)
  file(SHA256 "${_patch}" _sum)
  get_filename_component(_name "${_patch}" NAME)
  string(FIND "${_qx_jxrlib_stamp}" "${_sum}  ./${_name}" _found)
  if(_found EQUAL -1)
    message(FATAL_ERROR "The libjxr build in ${_qx_jxrlib_dir} predates ${_name}: run scripts/setup")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_qx_jxrlib_dir}/stamp" ${_qx_jxrlib_patches})
add_library(qx_jxrlib STATIC IMPORTED GLOBAL)
set_target_properties(qx_jxrlib PROPERTIES
  IMPORTED_LOCATION "${_qx_jxrlib_dir}/lib/libjpegxr.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_qx_jxrlib_dir}/include"
  INTERFACE_COMPILE_DEFINITIONS "__ANSI__;DISABLE_PERF_MEASUREMENT")

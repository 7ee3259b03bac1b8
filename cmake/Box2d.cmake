# Box2D as scripts/setup builds it (scripts/box2d: Debian's source with the
# solver settings of scripts/patches/box2d) into .cache/box2d. The settings are
# compile-time constants in its headers, so the system's build is never linked.
set(_qx_box2d_dir "${PROJECT_SOURCE_DIR}/.cache/box2d/plain")
if(NOT EXISTS "${_qx_box2d_dir}/lib/libbox2d.a" OR NOT EXISTS "${_qx_box2d_dir}/stamp")
  message(FATAL_ERROR "The patched Box2D build is missing (${_qx_box2d_dir}): run scripts/setup")
endif()
# The stamp lists the patches it was built with; a changed patch needs a new build.
file(GLOB _qx_box2d_patches "${PROJECT_SOURCE_DIR}/scripts/patches/box2d/*.patch")
file(READ "${_qx_box2d_dir}/stamp" _qx_box2d_stamp)
foreach(_patch IN LISTS _qx_box2d_patches)
  file(SHA256 "${_patch}" _sum)
  get_filename_component(_name "${_patch}" NAME)
  string(FIND "${_qx_box2d_stamp}" "${_sum}  ./${_name}" _found)
  if(_found EQUAL -1)
    message(FATAL_ERROR "The Box2D build in ${_qx_box2d_dir} predates ${_name}: run scripts/setup")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_qx_box2d_dir}/stamp" ${_qx_box2d_patches})
add_library(qx_box2d STATIC IMPORTED GLOBAL)
set_target_properties(qx_box2d PROPERTIES
  IMPORTED_LOCATION "${_qx_box2d_dir}/lib/libbox2d.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_qx_box2d_dir}/include")

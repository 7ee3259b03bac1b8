# The clip tests' block: the code of the movies that the qvxrun tests and the
# timeline-classes fuzzer run. Both folders include this file and call
# qx_add_cliptest_block(), so the block's declarations and bodies are listed
# once.
set(qx_cliptest_dir ${CMAKE_CURRENT_LIST_DIR})

function(qx_add_cliptest_block)
  set(decls ClipTestBlock.decl SoundTransformRoot.decl ImeRoot.decl MenuRoot.decl RunawayRoot.decl TimerRoot.decl
      LabelRoot.decl RenderRoot.decl CameraRoot.decl VideoShareRoot.decl EditRoot.decl RedrawRoot.decl FocusRoot.decl Stage3DRoot.decl Stage3DProgramRoot.decl FlatTrianglesRoot.decl HintedLinesRoot.decl GraphicsShapesRoot.decl LongCurvesRoot.decl GraphicsRowsRoot.decl CachedTurnRoot.decl TexturedQuadRoot.decl Stage3DCompositeRoot.decl Stage3DRequestsRoot.decl StreamPlayRoot.decl StageVideoPlayRoot.decl VideoStateRoot.decl TwinRoots.decl NineSliceShapesRoot.decl
      LateSoundTransformRoot.decl)
  set(uses vm/builtins/decls/Object.decl vm/builtins/decls/Primitives.decl player/events/decls/Events.decl
      player/display/script/objects/DisplayObjects.decl player/display/script/objects/TimelineClasses.decl
      vm/builtins/decls/Vector.decl player/geom/script/Geometry.decl player/display/script/ime/Ime.decl
      player/events/decls/StandIns.decl player/events/decls/ContextMenus.decl vm/builtins/decls/Utils.decl)
  set(bodies ClipTestBodies DragRootBodies TargetRootBodies NodelessBodies PhaseRootBodies TurnRootBodies
      TouchDragRootBodies TouchSamplesRootBodies HandCursorRootBodies ResizeRootBodies SoundTransformRootBodies ImeRootBodies MenuRootBodies
      LoaderInfoRootBodies RunawayRootBodies TimerRootBodies LabelRootBodies RenderRootBodies MetaDataRootBodies
      CameraRootBodies VideoShareRootBodies EditRootBodies RedrawRootBodies FocusRootBodies Stage3DRootBodies Stage3DProgramRootBodies FlatTrianglesRootBodies HintedLinesRootBodies GraphicsShapesRootBodies LongCurvesRootBodies GraphicsRowsRootBodies CachedTurnRootBodies TexturedQuadRootBodies Stage3DCompositeRootBodies Stage3DRequestsRootBodies StreamPlayRootBodies StageVideoPlayRootBodies VideoStateRootBodies TwinRootsBodies NineSliceShapesRootBodies
      LateSoundTransformRootBodies)
  # qx_add_script_block takes paths relative to the calling folder.
  file(RELATIVE_PATH here ${CMAKE_CURRENT_SOURCE_DIR} ${qx_cliptest_dir})
  file(RELATIVE_PATH root ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
  if(here)
    list(TRANSFORM decls PREPEND ${here}/)
  endif()
  list(TRANSFORM uses PREPEND ${root}/)
  qx_add_script_block(cliptest DECLS ${decls} USES ${uses}
    LINK player_display_objects player_events player_contextmenu player_ime tshltool_support)
  list(TRANSFORM bodies PREPEND ${qx_cliptest_dir}/)
  list(TRANSFORM bodies APPEND .cpp)
  target_sources(cliptest_block PRIVATE ${bodies})
  # Stage3DProgramRoot assembles its programs from their text form.
  target_link_libraries(cliptest_block PRIVATE tshltool_support)
  add_dependencies(cliptest_block player_block_generated)
endfunction()

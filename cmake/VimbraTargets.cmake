# Helpers shared by the subsystem folders.
#
# Each subsystem is two static libraries: its logic, vr_<subsystem>_core from src/<subsystem>/core,
# which links no widget library, and its windows, vr_<subsystem> from src/<subsystem>, on top
# (docs/architecture.md has the picture). New files are picked up at the next build without
# editing a list.

# vr_subsystem(<target> LIBS <libs...>): a window library from every .cpp/.h in the calling
# folder.
function(vr_subsystem target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources MATCHES "\\.cpp")
    # A subsystem still without code of its own.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# vr_core_library(<target> LIBS <libs...>): a logic library from every .cpp/.h in the calling
# folder (src/<subsystem>/core). vr_check_layers() holds it to what a logic library may link.
function(vr_core_library target)
  vr_subsystem(${target} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VR_CORE_LIBRARIES ${target})
endfunction()

# What a logic library may link besides other logic libraries: Qt without its widgets (Gui only
# for the HTML reader that reads page titles, which draws nothing) and the outside libraries
# the engine and the platform's logic stand on.
set(VR_CORE_ALLOWED_LIBS Qt6::Core Qt6::Network Qt6::Gui Qt6Keychain::Qt6Keychain JPEG::JPEG PkgConfig::XCB)

# vr_build_check(<target> <comment> COMMAND <command...> DEPENDS <files...>): a target of every
# build that runs COMMAND again whenever one of the files changed, and fails the build when it
# fails.
function(vr_build_check target comment)
  cmake_parse_arguments(ARG "" "" "COMMAND;DEPENDS" ${ARGN})
  set(stamp ${PROJECT_BINARY_DIR}/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${ARG_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "${comment}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

# vr_check_layers(): at configure time, every logic library links only logic libraries and
# the allowed outside ones; at build time (target vr_layers, part of every build) and as the
# test `layers`, no file under src/*/core includes a widget header or a window library's
# header (cmake/CheckLayers.cmake).
function(vr_check_layers)
  get_property(cores GLOBAL PROPERTY VR_CORE_LIBRARIES)
  foreach(core ${cores})
    get_target_property(libs ${core} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    foreach(lib ${libs})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT lib MATCHES "^vr_[a-z]+_core$" AND NOT lib IN_LIST VR_CORE_ALLOWED_LIBS)
        message(FATAL_ERROR "${core} is a logic library and may not link ${lib}: "
                            "logic links only other *_core libraries and ${VR_CORE_ALLOWED_LIBS} "
                            "(docs/architecture.md)")
      endif()
    endforeach()
  endforeach()

  get_target_property(widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(widget_headers "")
  foreach(dir ${widget_dirs})
    if(dir MATCHES "/QtWidgets$")
      set(widget_headers ${dir})
    endif()
  endforeach()
  file(GLOB_RECURSE core_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*/core/*.h ${PROJECT_SOURCE_DIR}/src/*/core/*.cpp)
  set(check ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWIDGET_HEADERS=${widget_headers}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  vr_build_check(vr_layers "Checking that the logic libraries include no window header"
                 COMMAND ${check} DEPENDS ${core_files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set(VR_LAYER_CHECK ${check} PARENT_SCOPE)
  set(VR_WIDGET_HEADERS ${widget_headers} PARENT_SCOPE)
endfunction()

# vr_window_images(<target> <prefix> <files...>): the window library's own pictures from
# assets/images (drawn by tools/artwork), built into it under :/<prefix>/. Nothing when a
# picture is missing (a tree without its artwork still builds; the windows then draw without).
function(vr_window_images target prefix)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/assets/images/ OUTPUT_VARIABLE paths)
  foreach(path ${paths})
    if(NOT EXISTS ${path})
      return()
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    qt_add_resources(${target} ${prefix}_images PREFIX /${prefix} BASE ${PROJECT_SOURCE_DIR}/assets/images
                     FILES ${paths})
  endif()
endfunction()

# vr_check_platform_calls(): at build time (target vr_platform_calls, part of every build) and
# as the test `platform_calls`, no file of the program outside src/platform includes an
# operating system's header (cmake/CheckPlatformCalls.cmake, docs/porting.md).
function(vr_check_platform_calls)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(check ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckPlatformCalls.cmake)
  vr_build_check(vr_platform_calls "Checking that no operating-system header is included outside src/platform"
                 COMMAND ${check} DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckPlatformCalls.cmake)
  set(VR_PLATFORM_CALLS_CHECK ${check} PARENT_SCOPE)
endfunction()

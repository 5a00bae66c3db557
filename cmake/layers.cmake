# The game is built in layers, one library each, and a layer links only the
# layers below it; the native program and the browser edition are built from
# the same layers, each with its own host and lines. A layer's headers are
# reachable only through its include root, a directory in the build tree that
# holds links to them as "<folder>/<name>.h"; a library gets its own root and,
# through what it links, those of the layers below. So an include against the
# layers finds no file and fails to build. Includes name a header by its full
# folder path, so a source file cannot reach into a sub-folder (platform/host/,
# platform/line/) by a shorter path either (cmake/check_includes.cmake).
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH KESTRANE_SOURCE_DIR)
set(KESTRANE_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)

# kestrane_layer(target FOLDERS folder... [ONLY file.cpp...] [EXCEPT file.cpp...]
#                [LINKS layer...] [PRIVATE_LINKS library...])
# ONLY and EXCEPT choose among the folders' sources by file name; every
# header of the folders is in the layer's root either way. The browser
# edition's own files (web_*.cpp) are built only for the browser.
function(kestrane_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "FOLDERS;ONLY;EXCEPT;LINKS;PRIVATE_LINKS")
  set(root ${KESTRANE_LAYER_ROOTS}/${target})
  file(REMOVE_RECURSE ${root})
  set(sources "")
  foreach(folder ${L_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${KESTRANE_SOURCE_DIR}/src/${folder}/*.cpp)
    foreach(source ${folder_sources})
      get_filename_component(name ${source} NAME)
      if((L_ONLY AND NOT name IN_LIST L_ONLY) OR name IN_LIST L_EXCEPT
         OR (NOT EMSCRIPTEN AND name MATCHES "^web_"))
        continue()
      endif()
      list(APPEND sources ${source})
    endforeach()
    file(GLOB headers CONFIGURE_DEPENDS ${KESTRANE_SOURCE_DIR}/src/${folder}/*.h)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KESTRANE_FOLDERS ${folder})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KESTRANE_LAYERS ${target})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
endfunction()

# Bottom up. The platform: the PC and its devices, the host that shows them
# and the lines that carry the serial ports. A browser has no window and no
# libpng (the platform writes its PNGs itself there), and opens only the lines
# that run over a WebSocket.
if(EMSCRIPTEN)
  kestrane_layer(kestrane_platform FOLDERS platform EXCEPT png.cpp)
  kestrane_layer(kestrane_host FOLDERS platform/host ONLY key_positions.cpp web_host.cpp
    LINKS kestrane_platform)
  kestrane_layer(kestrane_line FOLDERS platform/line
    ONLY exchange_call.cpp exchange_line.cpp make_line.cpp socket.cpp stream_line.cpp tcp_line.cpp
         telnet.cpp
    LINKS kestrane_platform)
else()
  kestrane_layer(kestrane_platform FOLDERS platform PRIVATE_LINKS PNG::PNG)
  kestrane_layer(kestrane_host FOLDERS platform/host LINKS kestrane_platform PRIVATE_LINKS SDL2::SDL2)
  kestrane_layer(kestrane_line FOLDERS platform/line LINKS kestrane_platform PRIVATE_LINKS util)
endif()
kestrane_layer(kestrane_maths FOLDERS maths)
kestrane_layer(kestrane_textui FOLDERS textui LINKS kestrane_platform)
kestrane_layer(kestrane_link FOLDERS link LINKS kestrane_platform)
kestrane_layer(kestrane_state FOLDERS state LINKS kestrane_maths kestrane_platform)
kestrane_layer(kestrane_render FOLDERS render LINKS kestrane_state kestrane_maths kestrane_platform)
kestrane_layer(kestrane_rules FOLDERS rules
  LINKS kestrane_render kestrane_state kestrane_link kestrane_maths kestrane_platform)
kestrane_layer(kestrane_battle FOLDERS battle LINKS kestrane_rules)
kestrane_layer(kestrane_sound FOLDERS sound LINKS kestrane_platform)
# The shell: the two stored records, the screens that work on them and on
# the shell's state, and the menu that opens the screens.
kestrane_layer(kestrane_settings FOLDERS settings LINKS kestrane_textui)
kestrane_layer(kestrane_scores FOLDERS scores LINKS kestrane_textui)
kestrane_layer(kestrane_screens FOLDERS screens
  LINKS kestrane_settings kestrane_scores kestrane_battle kestrane_sound kestrane_link)
kestrane_layer(kestrane_shell FOLDERS shell LINKS kestrane_screens)

# --version prints the release.
target_compile_definitions(kestrane_platform PRIVATE KESTRANE_VERSION="${PROJECT_VERSION}")

# Every quoted include in src/ names a layer's folder (checked again whenever a
# source changes, before any layer is compiled).
get_property(KESTRANE_FOLDERS GLOBAL PROPERTY KESTRANE_FOLDERS)
get_property(KESTRANE_LAYERS GLOBAL PROPERTY KESTRANE_LAYERS)
list(JOIN KESTRANE_FOLDERS "|" KESTRANE_FOLDER_PATTERN)
file(GLOB_RECURSE KESTRANE_ALL_SOURCES CONFIGURE_DEPENDS ${KESTRANE_SOURCE_DIR}/src/*.cpp
     ${KESTRANE_SOURCE_DIR}/src/*.h)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/include_check.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${KESTRANE_SOURCE_DIR} "-DFOLDERS=${KESTRANE_FOLDER_PATTERN}"
          -DSTAMP=${PROJECT_BINARY_DIR}/include_check.stamp -P ${KESTRANE_SOURCE_DIR}/cmake/check_includes.cmake
  DEPENDS ${KESTRANE_ALL_SOURCES} ${KESTRANE_SOURCE_DIR}/cmake/check_includes.cmake
  COMMENT "Checking the include paths of src/"
  VERBATIM)
add_custom_target(kestrane_include_check DEPENDS ${PROJECT_BINARY_DIR}/include_check.stamp)
foreach(layer ${KESTRANE_LAYERS})
  add_dependencies(${layer} kestrane_include_check)
endforeach()

# The program: the shell with the host and the lines chosen above.
add_executable(kestrane ${KESTRANE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(kestrane PRIVATE kestrane_shell kestrane_host kestrane_line)

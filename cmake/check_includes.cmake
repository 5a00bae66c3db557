# Run at build time: every quoted include in src/ names its header by the full
# path of a layer's folder. A shorter path (a sub-folder from its parent's
# sources, or "../") would bypass the include roots; it fails the build here.
#   cmake -DSOURCE_DIR=... -DFOLDERS=a|b|... -DSTAMP=... -P check_includes.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(bad "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^#include \"")
  foreach(line ${includes})
    string(REGEX MATCH "^#include \"(.*)/[^/]*\"" match "${line}")
    if(NOT match OR NOT CMAKE_MATCH_1 MATCHES "^(${FOLDERS})$")
      string(APPEND bad "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Includes must name a header by its folder in src/:${bad}")
endif()
file(TOUCH ${STAMP})

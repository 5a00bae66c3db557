# How every C++ source of the native program and the browser edition is
# compiled: C++20 and the same warnings, which KESTRANE_WERROR makes errors.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(KESTRANE_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(KESTRANE_WERROR)
  add_compile_options(-Werror)
endif()

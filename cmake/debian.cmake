# How the files of a Debian package are laid out, for each package this
# project builds (the game's and the exchange's): compressed as Debian's
# tools compress them, programs stripped as they strip them. COMPONENT names
# the package's install component (by default the directory's default one).
include(GNUInstallDirs)

# FILE.gz beside FILE (made in the build), appended to the list OUT.
# Compressed without a name or time stamp, so that it comes out the same each
# time.
function(kestrane_compress file out)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${file}")
  set(${out} ${${out}} ${file}.gz PARENT_SCOPE)
endfunction()

# Installs the documents of PACKAGE into share/doc/PACKAGE as Debian wants
# them: the copyright as it is, the changelog compressed, every other
# document compressed when it is larger than 4 KiB. The files to build are
# appended to the list OUT.
function(kestrane_debian_docs package out)
  cmake_parse_arguments(PARSE_ARGV 2 D "" "COPYRIGHT;CHANGELOG;COMPONENT" "DOCS")
  set(dir ${PROJECT_BINARY_DIR}/share/doc/${package})
  set(built ${${out}})
  set(plain ${D_COPYRIGHT})
  configure_file(${D_CHANGELOG} ${dir}/changelog COPYONLY)
  kestrane_compress(${dir}/changelog built)
  foreach(doc ${D_DOCS})
    get_filename_component(name ${doc} NAME)
    file(SIZE ${doc} size)
    if(size GREATER 4096)
      configure_file(${doc} ${dir}/${name} COPYONLY)
      kestrane_compress(${dir}/${name} built)
    else()
      list(APPEND plain ${doc})
    endif()
  endforeach()
  set(installed ${built})
  list(REMOVE_ITEM installed ${${out}})
  set(component)
  if(D_COMPONENT)
    set(component COMPONENT ${D_COMPONENT})
  endif()
  install(FILES ${plain} ${installed} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    ${component})
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# Installs the program TARGET into DESTINATION. A stripped install (CPack's)
# also removes the .comment and .note sections, as Debian's dh_strip does.
function(kestrane_install_program target destination)
  cmake_parse_arguments(PARSE_ARGV 2 P "" "COMPONENT" "")
  set(component)
  if(P_COMPONENT)
    set(component COMPONENT ${P_COMPONENT})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${destination} ${component})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" ${component})
endfunction()

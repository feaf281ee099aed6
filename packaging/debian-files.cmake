# The files that Debian asks of every package besides its program: the licence notices, the
# changelog, lintian's overrides for what is meant, and the program stripped of compiler notes.

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME drusk-control)

# The changelog's newest entry names the version being built, so a release cannot forget it.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/changelog.in newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^drusk-control \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in begins with \"${newest_entry}\", "
                      "not an entry for version ${PROJECT_VERSION}")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
# -n keeps the name and time out, so that the same sources give the same package.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  VERBATIM
)
add_custom_target(drusk-control-changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripping install (cpack, cmake --install --strip) also drops the .comment and .note sections,
# which only name the compilers, as Debian's own packages do.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/drusk-control\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()"
    COMPONENT program)
endif()

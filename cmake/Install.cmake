# The version every command and program reports (cmake/Version.cmake) and the installation, which
# the Debian package (debian/) installs through the same rules.
#
# Layout (GNUInstallDirs, relocatable: nothing finds its files by a prefix compiled in):
#   bin/tarvel, bin/tarvel-settings   start a program on the user's device as its home
#   bin/tarvel-session                the home for kiosks and the desktop entry
#   bin/tarvel-device, bin/tarvel-reg
#   lib/tarvel/                       the programs and device libraries, which every device's
#                                     \Program Files\Tarvel links to
#   share/tarvel/                     skins and language files, added to each device
#   share/applications, share/icons, share/metainfo, share/man
include(GNUInstallDirs)

set(TARVEL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/tarvel)
set(TARVEL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tarvel)
# The device tool finds the programs and assets relative to its own folder.
file(RELATIVE_PATH programs_from_tool /${CMAKE_INSTALL_BINDIR} /${TARVEL_PROGRAM_DIR})
file(RELATIVE_PATH assets_from_tool /${CMAKE_INSTALL_BINDIR} /${TARVEL_DATA_DIR})
# The launcher finds the device tool relative to its own folder.
file(RELATIVE_PATH tool_from_programs /${TARVEL_PROGRAM_DIR} /${CMAKE_INSTALL_BINDIR})

set(version_definition TARVEL_VERSION="${PROJECT_VERSION}")
foreach(target tarvel_entry tarvel-reg tarvel-device tarvel_home)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE ${version_definition})
  endif()
endforeach()
# The homes look for them there too, to tell whether the device tool has anything to do.
foreach(target tarvel-device tarvel_home)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE TARVEL_PROGRAMS_FROM_TOOL="${programs_from_tool}"
                               TARVEL_ASSETS_FROM_TOOL="${assets_from_tool}")
  endif()
endforeach()
if(TARGET tarvel_layer AND NOT WIN32)
  target_compile_definitions(tarvel_layer PRIVATE TARVEL_TOOL_FROM_PROGRAMS="${tool_from_programs}")
endif()

# Programs and device libraries, each also a row of the device tool's link table.
foreach(program Tarvel Settings ${TARVEL_DEVICE_LIBRARIES})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${TARVEL_PROGRAM_DIR} LIBRARY DESTINATION ${TARVEL_PROGRAM_DIR})
  endif()
endforeach()
foreach(tool tarvel-device tarvel-reg tarvel-command tarvel-session tarvel-settings)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

file(GLOB assets CONFIGURE_DEPENDS ${TARVEL_ROOT}/assets/*.png ${TARVEL_ROOT}/assets/*.lng)
install(FILES ${assets} DESTINATION ${TARVEL_DATA_DIR})

# Desktop entries and metainfo; the launcher's entry starts a session where there is one.
if(TARGET tarvel-session)
  set(TARVEL_DESKTOP_EXEC tarvel-session)
else()
  set(TARVEL_DESKTOP_EXEC tarvel)
endif()
set(desktop ${TARVEL_ROOT}/assets/desktop)
configure_file(${desktop}/org.tarvel.Tarvel.desktop.in ${CMAKE_BINARY_DIR}/share/org.tarvel.Tarvel.desktop @ONLY)
configure_file(${desktop}/org.tarvel.Tarvel.metainfo.xml ${CMAKE_BINARY_DIR}/share/org.tarvel.Tarvel.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/org.tarvel.Tarvel.desktop ${desktop}/org.tarvel.Settings.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/share/org.tarvel.Tarvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon, drawn by the skin tool at each size from one description.
set(icon_outputs)
if(TARGET tarvel-skin)
  set(icon_folder ${CMAKE_BINARY_DIR}/share/icons)
  configure_file(${TARVEL_ROOT}/assets/icon/tarvel.icon ${icon_folder}/tarvel.icon COPYONLY)
  foreach(size 16 22 24 32 48 64 128 256)
    file(WRITE ${icon_folder}/${size}.skin "canvas ${size} ${size} transparent\nunits 64 64\ninclude tarvel.icon\n")
    set(picture ${icon_folder}/${size}x${size}/tarvel.png)
    add_custom_command(OUTPUT ${picture}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}/${size}x${size}
                       COMMAND tarvel-skin ${icon_folder}/${size}.skin ${picture}
                       DEPENDS tarvel-skin ${icon_folder}/${size}.skin ${icon_folder}/tarvel.icon VERBATIM)
    list(APPEND icon_outputs ${picture})
    install(FILES ${picture} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# Man pages, compressed as Debian wants them (no time stamp).
set(compressed)
function(tarvel_compressed source output)
  configure_file(${source} ${output} @ONLY)
  add_custom_command(OUTPUT ${output}.gz COMMAND gzip -9nkf ${output} DEPENDS ${output} VERBATIM)
  set(compressed ${compressed} ${output}.gz PARENT_SCOPE)
endfunction()
set(pages tarvel tarvel-settings tarvel-device tarvel-reg)
if(TARGET tarvel-session)
  list(APPEND pages tarvel-session)
endif()
foreach(page ${pages})
  tarvel_compressed(${TARVEL_ROOT}/assets/man/${page}.1 ${CMAKE_BINARY_DIR}/share/man/${page}.1)
  install(FILES ${CMAKE_BINARY_DIR}/share/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${TARVEL_ROOT}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvel)
add_custom_target(install_files ALL DEPENDS ${icon_outputs} ${compressed})

# The installation's end-to-end test installs this build and builds the Debian package.
if(TARGET e2e_tests)
  target_compile_definitions(e2e_tests PRIVATE TARVEL_CMAKE="${CMAKE_COMMAND}" ${version_definition})
  add_dependencies(e2e_tests install_files tarvel-device tarvel-reg)
endif()

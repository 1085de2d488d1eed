# The Debian package: both plug-in bundles where Linux hosts look for system-wide plug-ins, with the run-time
# libraries they link found by dpkg-shlibdeps. `scripts/package` builds it; CPack's DEB generator writes it.

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Marlune_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/vst3
        USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<TARGET_FILE_DIR:Marlune_LV2>"
        DESTINATION lib/lv2
        USE_SOURCE_PERMISSIONS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlune)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Marlune Audio")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sidechain ducking effect with a drawn gain curve (VST3 and LV2)")
set(CPACK_PACKAGE_DESCRIPTION
    "Marlune ducks a track along a gain curve you draw, on the host's beat grid, on sidechain kicks or on MIDI notes. This package installs the VST3 plug-in into /usr/lib/vst3 and the LV2 plug-in into /usr/lib/lv2.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_FILE_NAME "marlune_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Marlune Audio")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MARLUNE_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")

include(CPack)

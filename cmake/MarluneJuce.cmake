# Makes JUCE 8's CMake API available, from (in this order of preference):
#   - a JUCE source checkout given with -DJUCE_SOURCE_DIR=... (Windows and macOS builders);
#   - Debian 13's packages unpacked into .deps/juce by scripts/setup (Debian 12 machines);
#   - an installed juce-modules-source 8 or later.

if(JUCE_SOURCE_DIR)
    add_subdirectory("${JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    return()
endif()

set(marluneUnpackedJuce "${CMAKE_SOURCE_DIR}/.deps/juce")

if(EXISTS "${marluneUnpackedJuce}/.complete")
    file(GLOB marluneJuceConfigDirs "${marluneUnpackedJuce}/usr/lib/*/cmake/JUCE-*")
    list(GET marluneJuceConfigDirs 0 marluneJuceConfigDir)
    get_filename_component(marluneJuceConfigName "${marluneJuceConfigDir}" NAME)
    file(RELATIVE_PATH marluneJuceLibDir "${marluneUnpackedJuce}" "${marluneJuceConfigDir}/../..")
    set(marlunePatchedConfig "${CMAKE_BINARY_DIR}/juce-config/${marluneJuceConfigName}")

    # The packaged config hard-codes /usr and imports prebuilt helpers that need a newer C library
    # than Debian 12 has. Point it at the unpacked folder and drop the helper imports, so JUCE builds
    # its VST3 manifest helper from source.
    file(GLOB marluneConfigFiles "${marluneJuceConfigDir}/*.cmake")
    foreach(marluneFile IN LISTS marluneConfigFiles)
        get_filename_component(marluneName "${marluneFile}" NAME)
        if(marluneName MATCHES "^(VST3|LV2)_HELPER")
            continue()
        endif()
        file(READ "${marluneFile}" marluneText)
        string(REGEX REPLACE "include\\(\"[^\"]*/(LV2|VST3)_HELPER\\.cmake\"\\)" "" marluneText "${marluneText}")
        string(REPLACE "\"/usr/lib/" "\"${marluneUnpackedJuce}/usr/lib/" marluneText "${marluneText}")
        string(REPLACE "\"/usr/share/" "\"${marluneUnpackedJuce}/usr/share/" marluneText "${marluneText}")
        string(REPLACE "set(PACKAGE_PREFIX_DIR \"/usr\")" "set(PACKAGE_PREFIX_DIR \"${marluneUnpackedJuce}/usr\")" marluneText "${marluneText}")
        string(REPLACE "${marluneUnpackedJuce}/usr/lib/${marluneJuceLibDir}/cmake/${marluneJuceConfigName}" "${marlunePatchedConfig}" marluneText "${marluneText}")
        file(WRITE "${marlunePatchedConfig}/${marluneName}" "${marluneText}")
    endforeach()
    # Helper sources (the Linux subprocess helper and friends) stay where they are.
    file(GLOB marluneConfigExtras "${marluneJuceConfigDir}/*.cpp" "${marluneJuceConfigDir}/*.in" "${marluneJuceConfigDir}/*.plist")
    if(marluneConfigExtras)
        file(COPY ${marluneConfigExtras} DESTINATION "${marlunePatchedConfig}")
    endif()

    find_package(JUCE CONFIG REQUIRED PATHS "${marlunePatchedConfig}" NO_DEFAULT_PATH)
else()
    find_package(JUCE CONFIG REQUIRED)
endif()

if(JUCE_VERSION VERSION_LESS 8)
    message(FATAL_ERROR "Marlune needs JUCE 8 or later, found ${JUCE_VERSION}. Run scripts/setup.")
endif()
message(STATUS "Marlune: JUCE ${JUCE_VERSION}")

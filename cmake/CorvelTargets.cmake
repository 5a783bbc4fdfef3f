# Shared build rules. Every JUCE-based target (the plug-ins, the test host) compiles the JUCE
# modules once; tests and benchmarks link a plug-in's shared-code target instead of compiling
# JUCE again, taking its include folders and definitions through corvel_use_shared_code().

find_package(PkgConfig REQUIRED)
pkg_check_modules(CORVEL_SYSTEM_AUDIO_FORMATS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

set(CORVEL_JUCE_MODULES
    juce::juce_audio_basics
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_core
    juce::juce_data_structures
    juce::juce_dsp
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra)

set(CORVEL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Warnings for our own code (framework, plug-in, tests, test product, test host, benchmarks), and
# errors: a warning in our code stops the build. JUCE's module sources are compiled without them.
set(CORVEL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wsign-conversion
    -Wunused -Woverloaded-virtual -Wpedantic -Werror)

function(corvel_warnings target)
    target_compile_options(${target} PRIVATE ${CORVEL_WARNING_FLAGS})
endfunction()

function(corvel_sources out_var)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The framework's sources, compiled into a plug-in's shared-code target (each product of the
# family gets the framework built with its own plug-in settings).
function(corvel_add_framework target)
    corvel_sources(frameworkSources framework framework/ui)
    target_sources(${target} PRIVATE ${frameworkSources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    if(TARGET corvel_resources)
        target_link_libraries(${target} PRIVATE corvel_resources)
    endif()
    target_link_libraries(${target}
        PRIVATE ${CORVEL_JUCE_MODULES} PkgConfig::CORVEL_SYSTEM_AUDIO_FORMATS
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PUBLIC ${CORVEL_JUCE_DEFINITIONS})
    set_source_files_properties(${frameworkSources} PROPERTIES COMPILE_OPTIONS "${CORVEL_WARNING_FLAGS}")
endfunction()

# Lets an executable use a shared-code target's JUCE (headers, definitions, compiled modules and
# the system libraries they need) without compiling the modules again.
function(corvel_use_shared_code target sharedCode)
    target_link_libraries(${target} PRIVATE ${sharedCode})
    target_include_directories(${target} PRIVATE
        "$<TARGET_PROPERTY:${sharedCode},INCLUDE_DIRECTORIES>" "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${target} PRIVATE "$<TARGET_PROPERTY:${sharedCode},COMPILE_DEFINITIONS>")
    target_link_libraries(${target} PRIVATE
        juce::pkgconfig_juce_audio_devices_LINUX_DEPS
        juce::pkgconfig_juce_graphics_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::CORVEL_SYSTEM_AUDIO_FORMATS
        z GL dl rt pthread)
    corvel_warnings(${target})
endfunction()

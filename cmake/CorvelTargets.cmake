# Shared build rules. JUCE is compiled twice in all: once for the plug-ins of the family (the
# product and the framework's test product share one compiled copy, corvel_plugin_juce) and once
# for the test host, which hosts VST3 plug-ins and so needs other module settings. Tests and
# benchmarks link a plug-in's shared-code target instead of compiling JUCE again, taking its
# include folders and definitions through corvel_use_shared_code().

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

include("${CMAKE_CURRENT_LIST_DIR}/CorvelWarnings.cmake")

function(corvel_sources out_var)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# JUCE's modules carry their sources as interface sources, so every target that links one compiles
# it again. A target with CORVEL_LINKS_PLUGIN_JUCE set takes the modules' headers and definitions
# only and links the compiled copy in corvel_plugin_juce instead.
get_property(corvelJuceModuleNames GLOBAL PROPERTY _juce_module_names)
foreach(module IN LISTS corvelJuceModuleNames)
    get_target_property(moduleSources ${module} INTERFACE_SOURCES)
    if(moduleSources)
        set_target_properties(${module} PROPERTIES INTERFACE_SOURCES
            "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:CORVEL_LINKS_PLUGIN_JUCE>>>:${moduleSources}>")
    endif()
endforeach()

# The plug-ins' JUCE, built with the settings every VST3 plug-in of the family shares. The modules
# read no product setting (name, codes, version) on this platform, so one copy serves them all.
add_library(corvel_plugin_juce STATIC)
target_link_libraries(corvel_plugin_juce
    PRIVATE ${CORVEL_JUCE_MODULES} juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::CORVEL_SYSTEM_AUDIO_FORMATS
    PUBLIC juce::juce_recommended_config_flags)
_juce_add_plugin_definitions(corvel_plugin_juce PRIVATE VST3)
target_compile_definitions(corvel_plugin_juce PRIVATE ${CORVEL_JUCE_DEFINITIONS}
    JUCE_SHARED_CODE=1 JUCE_STANDALONE_APPLICATION=0 JucePlugin_Enable_ARA=0 JucePlugin_Enable_IAA=0)
set_target_properties(corvel_plugin_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's module headers take most of the compile time of each of our files, so the shared-code
# targets and the test suites parse them once into a precompiled header (the tests build their
# own: the plug-ins' code is compiled with hidden symbols, the tests' is not).
option(KESTRIN_PRECOMPILE_HEADERS "Parse JUCE's module headers once per shared-code target" ON)
set(CORVEL_PRECOMPILED_HEADERS <juce_audio_processors/juce_audio_processors.h> <juce_dsp/juce_dsp.h>)

# The framework's sources, compiled into a plug-in's shared-code target (each product of the
# family gets the framework built with its own plug-in settings: it reads the product's name and
# version).
function(corvel_add_framework target)
    corvel_sources(frameworkSources
        framework/files framework/audio framework/state framework/presets framework/processor
        framework/ui/look framework/ui/surfaces framework/ui/controls framework/ui/chrome framework/ui/analyser)
    target_sources(${target} PRIVATE ${frameworkSources})
    # Asks JUCE's headers for its X declarations, which the precompiled headers were parsed without.
    set_source_files_properties("${PROJECT_SOURCE_DIR}/framework/ui/chrome/QueuedWindowEvents.cpp"
        "${PROJECT_SOURCE_DIR}/framework/ui/look/ClipboardText.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    if(TARGET corvel_resources)
        target_link_libraries(${target} PRIVATE corvel_resources)
    endif()
    set_target_properties(${target} PROPERTIES CORVEL_LINKS_PLUGIN_JUCE ON)
    target_link_libraries(${target}
        PRIVATE corvel_plugin_juce ${CORVEL_JUCE_MODULES} PkgConfig::CORVEL_SYSTEM_AUDIO_FORMATS
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PUBLIC ${CORVEL_JUCE_DEFINITIONS})
    # JUCE's modules are compiled in corvel_plugin_juce, so every source here is ours; the warnings
    # go on the target, which compiles the precompiled header with them (-Wpedantic changes the
    # predefined macros, and a header built without it would not be used).
    corvel_warnings(${target})
    if(KESTRIN_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} PRIVATE ${CORVEL_PRECOMPILED_HEADERS})
    endif()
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

# A product's baked images: the build runs an image baker (tools/bake) linked with the product's shared code,
# which paints the product's editor and packs the images it rendered (plates, backdrops) into
# <product>_baked/BakedImages.bin, with a source that carries the pack into the product's module. The module
# then copies those images instead of rendering them when its editor first opens. The target
# <product>_BakedImages stands for the pack, for tests that compare it with the renderer.
function(corvel_bake_images product)
    set(baker ${product}_ImageBaker)
    add_executable(${baker} "${PROJECT_SOURCE_DIR}/tools/bake/ImageBaker.cpp")
    corvel_use_shared_code(${baker} ${product})

    set(outDir "${CMAKE_CURRENT_BINARY_DIR}/${product}_baked")
    set(pack "${outDir}/BakedImages.bin")
    set(source "${outDir}/BakedImages.cpp")
    # Without a display, in a home of its own and without the sanitizers' leak check (the run only renders).
    add_custom_command(OUTPUT "${pack}" "${source}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${outDir}/home"
        COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY "HOME=${outDir}/home"
                "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0" "$<TARGET_FILE:${baker}>" "${pack}" "${source}"
        DEPENDS ${baker}
        COMMENT "Baking the images of ${product}'s editor"
        VERBATIM)
    add_custom_target(${product}_BakedImages DEPENDS "${pack}" "${source}")
    set_target_properties(${product}_BakedImages PROPERTIES CORVEL_BAKED_PACK "${pack}")
    target_sources(${product}_VST3 PRIVATE "${source}")
endfunction()

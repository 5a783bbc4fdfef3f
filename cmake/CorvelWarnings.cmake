# Warnings for our own code (framework, plug-in, tests, test product, test host, benchmarks, fuzz
# targets), and errors: a warning in our code stops the build. JUCE's module sources are compiled
# without them.
set(CORVEL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wsign-conversion
    -Wunused -Woverloaded-virtual -Wpedantic -Werror)

function(corvel_warnings target)
    target_compile_options(${target} PRIVATE ${CORVEL_WARNING_FLAGS})
endfunction()

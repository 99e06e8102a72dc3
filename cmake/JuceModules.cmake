# JUCE's modules are INTERFACE libraries that carry their own sources: a target
# linking one compiles it again, together with every module it depends on. Our
# two libraries split the modules instead: each compiles its own share, and
# takes the settings of every module it uses (include paths, definitions, system
# libraries) from the module's settings-only copy made here.

# qen_<module>_settings: the module's usage requirements without its sources,
# linking the settings-only copies of the modules it depends on.
function (_qen_add_juce_module_settings module)
    set (settings qen_${module}_settings)

    if (TARGET ${settings})
        return()
    endif()

    add_library (${settings} INTERFACE)

    foreach (property INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_FEATURES
                      COMPILE_OPTIONS LINK_DIRECTORIES LINK_OPTIONS)
        get_target_property (values juce::${module} INTERFACE_${property})

        if (values)
            set_property (TARGET ${settings} PROPERTY INTERFACE_${property} "${values}")
        endif()
    endforeach()

    get_target_property (links juce::${module} INTERFACE_LINK_LIBRARIES)

    foreach (link IN LISTS links)
        string (REGEX REPLACE "^juce::" "" name "${link}")

        if (TARGET juce::${name} AND name IN_LIST QEN_JUCE_MODULES)
            _qen_add_juce_module_settings (${name})
            target_link_libraries (${settings} INTERFACE qen_${name}_settings)
        elseif (link)
            target_link_libraries (${settings} INTERFACE ${link})
        endif()
    endforeach()
endfunction()

get_property (QEN_JUCE_MODULES GLOBAL PROPERTY _juce_module_names)

# Compiles the named modules into target, and gives target and its users the
# settings of those modules and of the modules they depend on. A module that
# another library compiles is not named here: that library is linked instead.
function (qen_compile_juce_modules target)
    foreach (module IN LISTS ARGN)
        _qen_add_juce_module_settings (${module})
        get_target_property (sources juce::${module} INTERFACE_SOURCES)
        target_sources (${target} PRIVATE ${sources})
        target_link_libraries (${target} PUBLIC qen_${module}_settings)
    endforeach()
endfunction()

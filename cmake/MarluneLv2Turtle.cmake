# Corrects the Turtle files the framework's LV2 helper writes into the bundle (run after the helper, with
# -DBUNDLE=<bundle folder> -DWEBSITE=<maker's web address>):
#   - the maintainer's homepage and mailbox are empty IRIs, which resolve to dsp.ttl itself;
#   - the plug-in has no class beyond lv2:Plugin (hosts file it under "Plugin"), and it uses the DOAP project
#     properties without being a doap:Project;
#   - the sidechain's ports are named like the main input's, and marked as optional connections although the
#     framework's LV2 client reads every input port it declares (a host leaving them unconnected, as the
#     framework's own LV2 hosting does, crashes the plug-in): they are marked as a sidechain instead, which hosts
#     connect and route as one;
#   - parameters with a unit do not say so;
#   - the one "program" preset restores nothing (the plug-in has no programs);
#   - the UI lists a feature as extension data and extension data as an optional feature.
# Every replacement must match, so a framework whose output changed fails the build instead of shipping stale fixes.

function(marlune_replace variable from to)
    string(FIND "${${variable}}" "${from}" position)
    if(position EQUAL -1)
        message(FATAL_ERROR "LV2 Turtle: '${from}' not found; the framework's output changed")
    endif()
    string(REPLACE "${from}" "${to}" result "${${variable}}")
    set(${variable} "${result}" PARENT_SCOPE)
endfunction()

function(marlune_add_unit variable parameter unit)
    marlune_replace(${variable} "plug:${parameter}\n\ta lv2:Parameter ;\n"
                                "plug:${parameter}\n\ta lv2:Parameter ;\n\tunits:unit units:${unit} ;\n")
    set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

file(READ "${BUNDLE}/dsp.ttl" dsp)
marlune_replace(dsp "\t\tfoaf:homepage <> ;\n" "\t\tfoaf:homepage <${WEBSITE}> ;\n")
marlune_replace(dsp "\t\tfoaf:mbox <> ;\n" "")
marlune_replace(dsp "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:DynamicsPlugin , doap:Project ;\n")
marlune_replace(dsp "lv2:name \"Audio In 3\"" "lv2:name \"Sidechain In 1\"")
marlune_replace(dsp "lv2:name \"Audio In 4\"" "lv2:name \"Sidechain In 2\"")
marlune_replace(dsp "\t\tpg:group plug:input_group_2 ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n"
                    "\t\tpg:group plug:input_group_2 ;\n\t\tlv2:portProperty lv2:isSideChain ;\n")
marlune_replace(dsp "\ta pg:InputGroup ;\n\tlv2:name \"Sidechain\" ;\n"
                    "\ta pg:InputGroup ;\n\tpg:sideChainOf plug:input_group_1 ;\n\tlv2:name \"Sidechain\" ;\n")
string(FIND "${dsp}" "connectionOptional ;\n\t\tlv2:designation <http://lv2plug.in/ns/ext/port-groups" optionalAudio)
if(NOT optionalAudio EQUAL -1)
    message(FATAL_ERROR "LV2 Turtle: an audio port is still an optional connection")
endif()
marlune_add_unit(dsp amount pc)
marlune_add_unit(dsp low hz)
marlune_add_unit(dsp high hz)
marlune_add_unit(dsp retrigger ms)
marlune_add_unit(dsp threshold db)
marlune_add_unit(dsp focus hz)
marlune_add_unit(dsp smooth pc)
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX REPLACE "<[^>\n]*:preset[0-9]+>\n\ta pset:Preset ;\n[^]]*\\] \\.\n\n?" "" cleaned "${manifest}")
if(cleaned STREQUAL manifest)
    message(FATAL_ERROR "LV2 Turtle: no program preset found in manifest.ttl; the framework's output changed")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${cleaned}")

file(READ "${BUNDLE}/ui.ttl" ui)
marlune_replace(ui "\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\tui:resize ;\n")
marlune_replace(ui "\t\topts:interface ,\n\t\topts:options ;\n" "\t\topts:options ;\n")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")

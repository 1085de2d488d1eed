/*
 * Inspects the built LV2 bundle from outside by running command-line tools and reading their text
 * output. One test validates the Turtle files against the installed schemas, one reads the
 * plug-in's listing for its header and ports, and one looks for exact statements in `dsp.ttl`.
 * They all go through `run`, which hands back text and no exit status, so the first two check for
 * output that shows the tool did its work before they look at details.
 */
#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>

// The built Marlune.lv2 as the LV2 tools see it: its Turtle files against the LV2 schemas, and what a host's
// LV2 library lists for it.

namespace
{
    const juce::String kUri (MARLUNE_LV2_URI);

    juce::File bundle()
    {
        return juce::File (MARLUNE_LV2_PATH);
    }

    /** Runs a tool and returns what it printed on both of its outputs. */
    juce::String run (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command))
        {
            // ADD_FAILURE records the failure without leaving the test, so the caller goes on with
            // an empty string.
            ADD_FAILURE() << "Could not run " << command.joinIntoString (" ");
            return {};
        }

        // Blocks until the tool closes its output, so files it reads must stay in place until here
        // and can be deleted afterwards.
        return process.readAllProcessOutput();
    }

    juce::StringArray turtleFilesOfTheBundle()
    {
        juce::StringArray paths;

        for (const auto& file : bundle().findChildFiles (juce::File::findFiles, false, "*.ttl"))
            paths.add (file.getFullPathName());

        paths.sort (false);
        return paths;
    }

    /** The LV2 schemas as Debian's lv2-dev installs them. */
    juce::StringArray lv2Schemas()
    {
        juce::StringArray paths;

        // dpkg lists one path per line, folders and other files included. Without the package no
        // line passes the filter, and the empty list trips the size check in the schema test.
        for (const auto& line : juce::StringArray::fromLines (run ({ "dpkg", "-L", "lv2-dev" })))
            if (line.startsWith ("/usr/lib/lv2/") && line.endsWith (".ttl"))
                paths.add (line);

        return paths;
    }

    struct ValidationError
    {
        juce::String message;
        juce::StringArray statement;   // subject, predicate, object
    };

    /** sord_validate's report: each error is a line "error: ..." followed by the offending statement, one term
        per indented line. */
    std::vector<ValidationError> validationErrorsIn (const juce::String& report)
    {
        std::vector<ValidationError> errors;

        for (const auto& line : juce::StringArray::fromLines (report))
        {
            // Text before the first error is skipped. A line "error: Subject not in domain ..."
            // opens an entry, and three indented lines after it fill `statement` to size 3;
            // unindented lines, such as a summary, are left out.
            if (line.startsWith ("error: "))
                errors.push_back ({ line.fromFirstOccurrenceOf ("error: ", false, false), {} });
            else if (! errors.empty() && line.startsWithChar (' ') && line.trim().isNotEmpty())
                errors.back().statement.add (line.trim());
        }

        return errors;
    }

    /** lv2info's ports, by symbol: the lines of each port's entry. */
    std::map<juce::String, juce::String> portsIn (const juce::String& info)
    {
        std::map<juce::String, juce::String> ports;

        // fromTokens splits at single characters, so the separator text is first replaced by one
        // control character. A piece without a symbol, as the header before the first port should
        // be, is dropped. A repeated symbol overwrites the earlier entry and so lowers the count
        // that the port test compares.
        for (const auto& entry : juce::StringArray::fromTokens (info.replace ("\n\tPort ", "\x01"), "\x01", {}))
        {
            const auto symbol = entry.fromFirstOccurrenceOf ("Symbol:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();

            if (symbol.isNotEmpty())
                ports[symbol] = entry;
        }

        return ports;
    }

    /** lv2info's entry for the plug-in, with the built bundle and the LV2 schema bundles (for the class names) as
        the only bundles it knows: a Marlune installed on the machine stays out of it. */
    juce::String lv2info()
    {
        // TemporaryFile picks an unused path but creates nothing there; the folder is made below.
        // Its destructor does not empty a folder, which is why the tree is deleted explicitly at
        // the end.
        const juce::TemporaryFile folder;
        const auto schemaBundles = folder.getFile();
        schemaBundles.createDirectory();

        for (const auto& schema : lv2Schemas())
        {
            const auto schemaBundle = juce::File (schema).getParentDirectory();
            // Several schema files can share a bundle, so the same link may be made again; `true`
            // lets it replace the earlier one.
            schemaBundle.createSymbolicLink (schemaBundles.getChildFile (schemaBundle.getFileName()), true);
        }

        // LV2_PATH names folders that contain bundles, not bundles themselves, hence the parent of
        // the built one.
        const auto path = bundle().getParentDirectory().getFullPathName() + ":" + schemaBundles.getFullPathName();
        const auto info = run ({ "env", "LV2_PATH=" + path, "lv2info", kUri });
        // Symbolic links are not followed by default, so this removes the links and leaves the
        // installed schemas in place.
        schemaBundles.deleteRecursively();
        return info;
    }
}

TEST (Lv2Bundle, TurtleFilesMeetTheLv2SchemasButForThePortPropertiesOfParameters)
{
    const auto schemas = lv2Schemas();
    ASSERT_GT (schemas.size(), 20) << "the LV2 schemas (Debian's lv2-dev) are not installed";

    const auto ours = turtleFilesOfTheBundle();
    ASSERT_EQ (ours.size(), 3) << ours.joinIntoString (", ");

    juce::StringArray command { "sord_validate" };
    command.addArray (schemas);
    command.addArray (ours);
    const auto report = run (command);
    // The summary shows that the validation ran to its end; a tool that failed early would print
    // no "error: " lines and look like a pass.
    ASSERT_TRUE (report.contains ("Found ")) << report;

    // The framework marks enumerations and switches among the LV2 parameters with lv2:portProperty, whose
    // domain is lv2:Port; its own LV2 hosting and other hosts read the mark there, so it stays.
    auto portPropertiesOfParameters = 0;

    for (const auto& error : validationErrorsIn (report))
    {
        // Excuses one kind of error: the message, a statement of three terms, a subject made of
        // the plug-in's URI and a colon, and the predicate must all match. The size is tested
        // before the terms are indexed.
        const auto onParameter = error.message == "Subject not in domain <http://lv2plug.in/ns/lv2core#Port>"
                                 && error.statement.size() == 3
                                 && error.statement[0].startsWith (kUri + ":")
                                 && error.statement[1] == "http://lv2plug.in/ns/lv2core#portProperty";

        // Counted rather than ignored, so that a lost mark fails as well: four enumerations with
        // one mark each and five switches with two make 14.
        if (onParameter)
            ++portPropertiesOfParameters;
        else
            ADD_FAILURE() << error.message << ": " << error.statement.joinIntoString (" ");
    }

    // Mode, the two lengths and Feel are enumerations; the five switches are enumerations and toggles.
    EXPECT_EQ (portPropertiesOfParameters, 4 + 5 * 2);
}

TEST (Lv2Bundle, Lv2infoListsThePluginWithItsSidechainMidiLatencyAndBypassPorts)
{
    const auto info = lv2info();
    ASSERT_TRUE (info.startsWith (kUri)) << info;

    EXPECT_TRUE (info.contains ("Name:              Marlune\n")) << info;
    EXPECT_TRUE (info.contains ("Class:             Dynamics Plugin\n")) << info;
    EXPECT_TRUE (info.contains ("Author Homepage:   https://marlune.audio\n")) << info;
    EXPECT_FALSE (info.contains ("Author Email:")) << "no mailbox rather than an empty one";
    EXPECT_TRUE (info.contains ("Has latency:       yes")) << info;
    EXPECT_TRUE (info.contains ("http://lv2plug.in/ns/extensions/ui#X11UI")) << info;
    EXPECT_TRUE (info.contains ("Binary:            file://" + bundle().getChildFile ("libMarlune.so").getFullPathName()));
    // Takes the text between the heading and the next blank line. With no heading at all the
    // result is empty, which passes too.
    EXPECT_TRUE (info.fromFirstOccurrenceOf ("Presets:", false, false).upToFirstOccurrenceOf ("\n\n", false, false).trim().isEmpty())
        << "the plug-in has no programs to offer as presets:\n" << info;

    const auto ports = portsIn (info);

    struct PortCase
    {
        const char* symbol;
        std::vector<const char*> lines;
    };

    // Fragments to find in each port's entry, in whatever order they appear there. An extra port
    // is caught by the size comparison below, a missing one by the lookup.
    const std::vector<PortCase> expected {
        { "audio_in_1", { "#AudioPort", "#InputPort", "Name:        Audio In 1", "marlune:input_group_1", "port-groups#left" } },
        { "audio_in_2", { "#AudioPort", "#InputPort", "Name:        Audio In 2", "marlune:input_group_1", "port-groups#right" } },
        { "audio_in_3", { "#AudioPort", "#InputPort", "Name:        Sidechain In 1", "marlune:input_group_2", "port-groups#left", "#isSideChain" } },
        { "audio_in_4", { "#AudioPort", "#InputPort", "Name:        Sidechain In 2", "marlune:input_group_2", "port-groups#right", "#isSideChain" } },
        { "audio_out_1", { "#AudioPort", "#OutputPort", "marlune:output_group_1", "port-groups#left" } },
        { "audio_out_2", { "#AudioPort", "#OutputPort", "marlune:output_group_1", "port-groups#right" } },
        { "in", { "atom#AtomPort", "#InputPort", "lv2core#control" } },
        { "out", { "atom#AtomPort", "#OutputPort", "lv2core#control" } },
        { "latency", { "#ControlPort", "#OutputPort", "lv2core#latency", "#reportsLatency", "#integer" } },
        { "freeWheeling", { "#ControlPort", "#InputPort", "lv2core#freeWheeling" } },
        { "enabled", { "#ControlPort", "#InputPort", "lv2core#enabled", "#toggled", "Default:     1.000000" } },
    };

    EXPECT_EQ (ports.size(), expected.size());

    for (const auto& port : expected)
    {
        const auto found = ports.find (port.symbol);

        if (found == ports.end())
        {
            ADD_FAILURE() << "lv2info lists no port " << port.symbol;
            continue;
        }

        for (const auto* line : port.lines)
            EXPECT_TRUE (found->second.contains (line)) << port.symbol << " lacks " << line << ":\n" << found->second;

        // The plug-in reads every audio input, so a host must connect each one.
        if (found->second.contains ("#AudioPort"))
        {
            EXPECT_FALSE (found->second.contains ("#connectionOptional")) << port.symbol;
        }
    }
}

TEST (Lv2Bundle, TurtleDeclaresTheSeventeenParametersByIdTheMidiInputUnitsAndVersion)
{
    // The searches below rely on sordi writing one full statement per line with its URIs spelled
    // out.
    const auto triples = run ({ "sordi", bundle().getChildFile ("dsp.ttl").getFullPathName() });
    // The closing bracket keeps the parameters' own URIs from matching, since those go on with a
    // colon and the id.
    const auto plugin = "<" + kUri + "> ";

    // Including the final dot and newline makes the object match to its very end.
    const auto has = [&] (const juce::String& triple) { return triples.contains (triple + " .\n"); };

    for (const auto* id : { ParameterIds::amount, ParameterIds::mode, ParameterIds::rate, ParameterIds::band,
                            ParameterIds::low, ParameterIds::high, ParameterIds::triplet, ParameterIds::audioEnd,
                            ParameterIds::noteTrigger, ParameterIds::retrigger, ParameterIds::threshold,
                            ParameterIds::lookahead, ParameterIds::kickFocus, ParameterIds::focus,
                            ParameterIds::smooth, ParameterIds::noteLength, ParameterIds::feel })
    {
        const auto parameter = "<" + kUri + ":" + id + ">";
        EXPECT_TRUE (has (plugin + "<http://lv2plug.in/ns/ext/patch#writable> " + parameter)) << id;
        EXPECT_TRUE (has (plugin + "<http://lv2plug.in/ns/ext/patch#readable> " + parameter)) << id;
        EXPECT_TRUE (has (parameter + " <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#Parameter>")) << id;
    }

    // The loop above shows that the seventeen are there; this count shows that there is no
    // eighteenth.
    auto writable = 0;

    for (const auto& line : juce::StringArray::fromLines (triples))
        if (line.startsWith (plugin + "<http://lv2plug.in/ns/ext/patch#writable> "))
            ++writable;

    EXPECT_EQ (writable, 17) << "the seventeen parameters and no others";

    const auto unit = [&] (const char* id, const char* expectedUnit)
    {
        EXPECT_TRUE (has ("<" + kUri + ":" + id + "> <http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#" + expectedUnit + ">"))
            << id << " in " << expectedUnit;
    };
    unit (ParameterIds::amount, "pc");
    unit (ParameterIds::low, "hz");
    unit (ParameterIds::high, "hz");
    unit (ParameterIds::threshold, "db");
    unit (ParameterIds::focus, "hz");
    unit (ParameterIds::smooth, "pc");

    EXPECT_TRUE (triples.contains ("<http://lv2plug.in/ns/ext/atom#supports> <http://lv2plug.in/ns/ext/midi#MidiEvent> .\n"))
        << "the control input takes MIDI";
    EXPECT_TRUE (triples.contains (juce::String ("<http://usefulinc.com/ns/doap#revision> \"") + MARLUNE_VERSION + "\" .\n"));
    EXPECT_TRUE (has (plugin + "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#DynamicsPlugin>"));
}

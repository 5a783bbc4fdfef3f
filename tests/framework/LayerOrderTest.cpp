// The framework's folders build on one another in one direction, and the editor's tests keep to the same order:
// a file may include its own folder and the folders below it, never one above, and nothing of the framework
// includes the product. Checked on the includes as the preprocessor reads them, in every file of the folders
// whatever its extension, so a back edge fails here before it can settle in, and an include the check cannot
// follow fails too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/** The order, written down once: what each folder of framework/ may include, named from there. The editor's
    folders (ui/) may include every folder of the processor framework besides the ones listed. */
const std::map<std::string, std::set<std::string>> mayInclude {
    { "files", { "files" } },
    { "audio", { "audio" } },
    { "state", { "files", "state" } },
    { "presets", { "files", "state", "presets" } },
    { "processor", { "files", "audio", "state", "presets", "processor" } },

    { "ui/look", { "ui/look" } },
    { "ui/surfaces", { "ui/look", "ui/surfaces" } },
    { "ui/controls", { "ui/look", "ui/surfaces", "ui/controls" } },
    { "ui/chrome", { "ui/look", "ui/surfaces", "ui/controls", "ui/chrome" } },
    { "ui/analyser", { "ui/look", "ui/surfaces", "ui/analyser" } },
};

bool isEditorFolder (const std::string& folder)
{
    return folder.starts_with ("ui/");
}

/** The order as the failure message shows it: each folder, then what it may include. */
std::string orderAsText()
{
    std::string text;

    for (const auto& [folder, below] : mayInclude)
    {
        std::vector<std::string> others;

        for (const auto& other : below)
            if (other != folder)
                others.push_back (other);

        if (isEditorFolder (folder))
            others.push_back ("the processor framework");

        text += "\n  " + folder + ":";

        for (size_t i = 0; i < others.size(); ++i)
            text += (i == 0 ? " " : ", ") + others[i];

        if (others.empty())
            text += " nothing else";
    }

    return text;
}

/** Where a file stands in the order. */
struct Place
{
    enum class Kind
    {
        folder,     // framework/<folder>/, framework/ui/<folder>/ and tests/ui/<folder>/
        product,    // plugin/, which nothing of the framework may know
        unplaced,   // fixtures and support files: they stand where what they include stands
        unreadable  // an include naming no header as written (a macro): where it leads is not known
    };

    Kind kind;
    std::string folder; // as mayInclude names it
};

Place placeOf (const fs::path& relative)
{
    std::vector<std::string> parts;

    for (const auto& part : relative)
        parts.push_back (part.string());

    const auto inFolder = [&parts] (const char* top, const char* sub)
    { return parts.size() >= 4 && parts[0] == top && parts[1] == sub; };

    if (inFolder ("framework", "ui") || inFolder ("tests", "ui"))
        return { Place::Kind::folder, "ui/" + parts[2] };

    if (parts.size() >= 3 && parts[0] == "framework" && parts[1] != "ui")
        return { Place::Kind::folder, parts[1] };

    if (! parts.empty() && parts[0] == "plugin")
        return { Place::Kind::product, {} };

    return { Place::Kind::unplaced, {} };
}

std::string describe (const Place& place)
{
    switch (place.kind)
    {
        case Place::Kind::folder:     return "the " + place.folder + " folder";
        case Place::Kind::product:    return "the product (plugin/)";
        case Place::Kind::unreadable: return "an include naming no header as written";
        case Place::Kind::unplaced:   break;
    }

    return "nothing";
}

/** A line as the preprocessor reads its directives, with the number of the line it begins on. */
struct SourceLine
{
    int number;
    std::string text;
};

bool isIdentifierCharacter (char c)
{
    return std::isalnum ((unsigned char) c) != 0 || c == '_';
}

/** Whether a quote after this text opens a raw string literal: an R, or u8R, uR, UR, LR, beginning a token. */
bool opensRawString (const std::string& before)
{
    for (const std::string prefix : { "R", "u8R", "uR", "UR", "LR" })
        if (before.ends_with (prefix))
            if (const auto start = before.size() - prefix.size();
                start == 0 || ! isIdentifierCharacter (before[start - 1]))
                return true;

    return false;
}

/** Whether an apostrophe after this text separates digits (1'000) rather than opening a character literal. */
bool separatesDigits (const std::string& before)
{
    auto start = before.size();

    while (start > 0
           && (isIdentifierCharacter (before[start - 1]) || before[start - 1] == '\'' || before[start - 1] == '.'))
        --start;

    return start < before.size() && std::isdigit ((unsigned char) before[start]) != 0;
}

/** The file's lines as the preprocessor sees its directives: a backslash at a line's end joins the next line to
    it, a comment is a space, and the inside of a raw string literal (which may span lines) is blank. */
std::vector<SourceLine> logicalLines (const std::string& source)
{
    enum class In
    {
        code,
        lineComment,
        blockComment,
        quoted, // a string or character literal; one left open ends with its line
        rawString
    };

    std::vector<SourceLine> lines;
    int physical = 1;
    SourceLine current { physical, {} };
    auto in = In::code;
    char quote = 0;
    std::string rawEnd;

    const auto next = [&source] (size_t i)
    {
        return i + 1 < source.size() ? source[i + 1] : '\0';
    };

    for (size_t i = 0; i < source.size(); ++i)
    {
        const auto c = source[i];

        if (c == '\\' && (next (i) == '\n' || (next (i) == '\r' && next (i + 1) == '\n')))
        {
            i += next (i) == '\r' ? 2u : 1u;
            ++physical;
            continue;
        }

        if (c == '\n')
        {
            lines.push_back (current);
            current = { ++physical, {} };

            if (in == In::lineComment || in == In::quoted)
                in = In::code;

            continue;
        }

        switch (in)
        {
            case In::code:
                if (c == '/' && (next (i) == '/' || next (i) == '*'))
                {
                    in = next (i) == '/' ? In::lineComment : In::blockComment;
                    current.text += ' ';
                    ++i;
                }
                else if (c == '"' && opensRawString (current.text))
                {
                    const auto open = source.find ('(', i);
                    rawEnd = ")" + source.substr (i + 1, open == std::string::npos ? 0 : open - i - 1) + "\"";
                    in = In::rawString;
                    i = open == std::string::npos ? source.size() : open;
                }
                else
                {
                    if (c == '"' || (c == '\'' && ! separatesDigits (current.text)))
                    {
                        in = In::quoted;
                        quote = c;
                    }

                    current.text += c;
                }
                break;

            case In::lineComment:
                break;

            case In::blockComment:
                if (c == '*' && next (i) == '/')
                {
                    in = In::code;
                    ++i;
                }
                break;

            case In::quoted:
                current.text += c;

                if (c == '\\' && next (i) != '\n')
                    current.text += source[++i];
                else if (c == quote)
                    in = In::code;
                break;

            case In::rawString:
                if (source.compare (i, rawEnd.size(), rawEnd) == 0)
                {
                    in = In::code;
                    i += rawEnd.size() - 1;
                }
                break;
        }
    }

    lines.push_back (current);
    return lines;
}

/** One include directive; the target is empty when it names no header as written (a macro). */
struct Include
{
    int line;
    std::string target;
    std::string written;
};

std::vector<Include> includesOf (const fs::path& file)
{
    static const std::regex directive (R"(^\s*#\s*include(?:_next)?(?![A-Za-z0-9_])\s*(.*?)\s*$)");
    static const std::regex headerName (R"re(^(?:"([^"]+)"|<([^>]+)>))re");

    std::ifstream in (file, std::ios::binary);
    const std::string source { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    std::vector<Include> found;

    for (const auto& line : logicalLines (source))
    {
        if (std::smatch d; std::regex_search (line.text, d, directive))
        {
            const auto written = d[1].str();
            std::smatch h;
            const auto target = std::regex_search (written, h, headerName) ? (h[1].matched ? h[1] : h[2]).str() : "";
            found.push_back ({ line.number, target, written });
        }
    }

    return found;
}

/** Build lists are no C++ and have # comments that may begin with "include". */
bool isBuildList (const fs::path& p)
{
    return p.filename() == "CMakeLists.txt" || p.extension() == ".cmake";
}

/** The checker: every file of the layered folders against the order, the fixtures they include followed through. */
class LayerOrder
{
public:
    explicit LayerOrder (const fs::path& sourceRoot) : root (sourceRoot.lexically_normal())
    {
        if (root.filename().empty())
            root = root.parent_path(); // a trailing separator
    }

    /** One line for each include against the order, naming the file and line; also a folder the order lacks
        and a file outside the folders. */
    std::vector<std::string> check()
    {
        std::vector<std::string> findings;
        checkFolders ("framework", "", findings);
        checkFolders ("framework/ui", "ui/", findings);
        checkFolders ("tests/ui", "ui/", findings);
        return findings;
    }

    int filesChecked() const noexcept { return checked; }
    int includesRead() const noexcept { return read; }

private:
    /** A layered place an include leads to, with the way there when it passes through unplaced files. */
    struct Reached
    {
        Place place;
        std::string via;
    };

    fs::path relative (const fs::path& p) const { return p.lexically_normal().lexically_relative (root); }

    /** The repository file an include names: from the root, beside the including file, or from tests/ (the test
        support's include folder). None for the library's and the system's headers. */
    std::optional<fs::path> resolve (const fs::path& from, const std::string& target) const
    {
        for (const auto& candidate : { root / target, from.parent_path() / target, root / "tests" / target })
            if (fs::is_regular_file (candidate))
                return candidate.lexically_normal();

        return std::nullopt;
    }

    /** Where one include of `file` leads: the place of the file it names, or through an unplaced file everything
        that file reaches. Nothing for the library's and the system's headers. */
    std::vector<Reached> leadsTo (const fs::path& file, const Include& include, std::set<fs::path>& visited)
    {
        if (include.target.empty())
            return { { { Place::Kind::unreadable, {} }, {} } };

        const auto target = resolve (file, include.target);

        if (! target)
            return {};

        if (const auto place = placeOf (relative (*target)); place.kind != Place::Kind::unplaced)
            return { { place, {} } };

        std::vector<Reached> further;
        reach (*target, visited, further);
        return further;
    }

    /** Everything layered that a file's includes reach, passing through unplaced files. */
    void reach (const fs::path& file, std::set<fs::path>& visited, std::vector<Reached>& out)
    {
        if (! visited.insert (file).second)
            return;

        for (const auto& include : includesOf (file))
        {
            const auto here = relative (file).string() + ":" + std::to_string (include.line) + " " + include.written;

            for (auto& r : leadsTo (file, include, visited))
                out.push_back ({ r.place, here + (r.via.empty() ? "" : ", " + r.via) });
        }
    }

    /** Every folder below `top`, as mayInclude names it after `prefix`; the files directly in framework/ and
        framework/ui/ belong to no folder. */
    void checkFolders (const std::string& top, const std::string& prefix, std::vector<std::string>& findings)
    {
        if (! fs::is_directory (root / top))
            return;

        const auto isFramework = top.starts_with ("framework");

        for (const auto& entry : fs::directory_iterator (root / top))
        {
            const auto name = entry.path().filename().string();

            if (! entry.is_directory())
            {
                if (isFramework && ! isBuildList (entry.path()))
                    findings.push_back (top + "/" + name + ": a file outside the folders of the order");

                continue;
            }

            if (top == "framework" && name == "ui")
                continue; // its folders are checked in their own right

            if (! mayInclude.contains (prefix + name))
            {
                findings.push_back (top + "/" + name + ": a folder with no place in the order");
                continue;
            }

            for (const auto& file : fs::recursive_directory_iterator (entry.path()))
                if (file.is_regular_file() && ! isBuildList (file.path()))
                    checkFile (file.path(), findings);
        }
    }

    static bool allowed (const Place& own, const Place& reached)
    {
        if (reached.kind != Place::Kind::folder)
            return false; // the product, or an include the check cannot follow

        if (isEditorFolder (own.folder) && ! isEditorFolder (reached.folder))
            return true;

        return mayInclude.at (own.folder).contains (reached.folder);
    }

    void checkFile (const fs::path& file, std::vector<std::string>& findings)
    {
        ++checked;
        const auto own = placeOf (relative (file));

        for (const auto& include : includesOf (file))
        {
            ++read;
            const auto location = relative (file).string() + ":" + std::to_string (include.line);
            std::set<fs::path> visited;

            for (const auto& r : leadsTo (file, include, visited))
                if (! allowed (own, r.place))
                {
                    const auto unreadable = r.place.kind == Place::Kind::unreadable;
                    findings.push_back (
                        location + ": " + describe (own) + " includes " + include.written
                        + (r.via.empty() ? "" : ", which reaches " + describe (r.place) + " through " + r.via)
                        + (unreadable ? ", which the order cannot follow" : ", above it in the order"));
                    break; // one finding per line is enough to find it
                }
        }
    }

    fs::path root;
    int checked = 0;
    int read = 0;
};

TEST (LayerOrder, EveryIncludeOfTheFrameworkFoldersAndTheEditorTestsKeepsToTheOrder)
{
    LayerOrder order { fs::path (CORVEL_SOURCE_DIR) };
    const auto findings = order.check();

    std::string listed;

    for (const auto& f : findings)
        listed += "\n  " + f;

    EXPECT_TRUE (findings.empty()) << "includes against the order, which lets each folder include itself and" << orderAsText()
                                   << "\nfound:" << listed;

    // Read from the tree it was built from, not from an empty folder.
    EXPECT_GT (order.filesChecked(), 100);
    EXPECT_GT (order.includesRead(), 400);
}

/** A tree of a few files with known back edges, each given as path, then content. */
class LayerOrderOnATree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* temp = std::getenv ("CORVEL_TEST_TEMP");
        root = (temp != nullptr ? fs::path (temp) : fs::temp_directory_path()) / "layer-order-tree";
        fs::remove_all (root);
    }

    void TearDown() override { fs::remove_all (root); }

    void write (const std::string& path, const std::string& content)
    {
        fs::create_directories ((root / path).parent_path());
        std::ofstream (root / path) << content;
    }

    fs::path root;
};

TEST_F (LayerOrderOnATree, NamesTheFileAndLineOfEveryBackEdgeAndOnlyThose)
{
    const std::pair<const char*, const char*> files[] {
        { "framework/state/Params.h", "#pragma once\n#include <juce_core/juce_core.h>\n" },
        { "framework/processor/Processor.h", "#pragma once\n#include \"framework/state/Params.h\"\n" },
        { "framework/state/Leaky.cpp", "#include \"framework/state/Params.h\"\n#include \"framework/ui/look/Theme.h\"\n" },
        { "framework/files/Reader.h", "#pragma once\n#include \"framework/files/Text.h\"\n#include \"framework/state/Params.h\"\n" },
        { "framework/files/Text.h", "#pragma once\n" },
        { "framework/audio/Meter.h", "#pragma once\n#include \"framework/files/Text.h\"\n" },
        { "framework/presets/Presets.cpp",
          "#include \"framework/files/Reader.h\"\n#include \"framework/state/Params.h\"\n"
          "#include \"framework/processor/Processor.h\"\n" },
        { "framework/Stray.h", "#pragma once\n" },
        { "framework/ui/look/Theme.h", "#pragma once\n#include \"framework/state/Params.h\"\n" },
        { "framework/ui/look/Fonts.cpp", "#include \"framework/ui/look/Theme.h\"\n#include \"framework/ui/surfaces/Plates.h\"\n" },
        { "framework/ui/surfaces/Plates.h", "#pragma once\n#include \"framework/ui/look/Theme.h\"\n#include \"framework/processor/Processor.h\"\n" },
        { "framework/ui/controls/Knob.h", "#pragma once\n#include \"framework/ui/surfaces/Plates.h\"\n#include \"plugin/Engine.h\"\n" },
        { "framework/ui/chrome/Editor.h", "#pragma once\n#include \"framework/ui/controls/Knob.h\"\n" },
        { "framework/ui/analyser/Analyser.cpp", "#include \"framework/ui/surfaces/Plates.h\"\n\n#  include  \"framework/ui/controls/Knob.h\"\n" },
        { "plugin/Engine.h", "#pragma once\n#include \"framework/ui/chrome/Editor.h\"\n" },
        { "tests/support/Harness.h", "#pragma once\n#include \"framework/processor/Processor.h\"\n" },
        { "tests/ui/EditorFixture.h", "#pragma once\n#include \"support/Harness.h\"\n#include \"framework/ui/chrome/Editor.h\"\n" },
        { "tests/ui/controls/KnobTest.cpp", "#include \"framework/ui/controls/Knob.h\"\n#include \"support/Harness.h\"\n" },
        { "tests/ui/surfaces/PlatesTest.cpp", "#include \"framework/ui/surfaces/Plates.h\"\n\n#include \"tests/ui/EditorFixture.h\"\n" },
        { "tests/ui/surfaces/Reference.h", "#pragma once\n#include \"../EditorFixture.h\"\n#include \"Local.h\"\n" },
        { "tests/ui/surfaces/Local.h", "#pragma once\n#include \"framework/ui/chrome/Editor.h\"\n" },
        // Includes the compiler follows, in files of any name and written in any form it reads.
        { "framework/ui/look/Colours.inl", "#include \"framework/ui/controls/Knob.h\"\n" },
        { "framework/ui/look/Paths.hpp", "/* the editor's */ # /* own */ include \"framework/ui/chrome/Editor.h\"\n" },
        { "framework/ui/look/Where.h", "#define WHERE \"framework/state/Params.h\"\n#include WHERE\n" },
        { "framework/ui/surfaces/Joined.h", "#pragma once\n#inc\\\nlude \"framework/ui/controls/Knob.h\"\n" },
        { "tests/support/Indirect.h", "#pragma once\n#include HARNESS_HEADER\n" },
        { "tests/ui/look/IndirectTest.cpp", "#include \"support/Indirect.h\"\n" },
        // And none where a comment, a string or a number hides what looks like one.
        { "framework/ui/surfaces/Quiet.cpp",
          "// #include \"framework/ui/chrome/Editor.h\"\n"
          "/* a note\n#include \"framework/ui/chrome/Editor.h\"\n*/\n"
          "const char* text = R\"x(\n#include \"framework/ui/chrome/Editor.h\"\n)x\";\n"
          "const char* quote = \"//\"; /* a note\n#include \"framework/ui/chrome/Editor.h\"\n*/\n"
          "const int big = 1'000; /* a note\n#include \"framework/ui/chrome/Editor.h\"\n*/\n"
          "const char c = '\"'; /* a note\n#include \"framework/ui/chrome/Editor.h\"\n*/\n"
          "#include \"framework/ui/look/Theme.h\" // below the surfaces\n"
          "// a comment going on \\\n#include \"framework/ui/chrome/Editor.h\"\n" },
    };

    for (const auto& [path, content] : files)
        write (path, content);

    LayerOrder order { root };
    std::set<std::string> where;

    for (const auto& finding : order.check())
        where.insert (finding.substr (0, finding.find (": ")));

    const std::set<std::string> expected {
        "framework/state/Leaky.cpp:2",           // the processor framework knows no editor
        "framework/files/Reader.h:3",            // files below state
        "framework/audio/Meter.h:2",             // the audio path stands beside the files, not on them
        "framework/presets/Presets.cpp:3",       // presets below the processor
        "framework/Stray.h",                     // a unit outside the folders
        "framework/ui/look/Fonts.cpp:2",         // look below surfaces
        "framework/ui/controls/Knob.h:3",        // the framework knows nothing of the product
        "framework/ui/analyser/Analyser.cpp:3",  // the analyser builds on look and surfaces only
        "tests/ui/surfaces/PlatesTest.cpp:3",    // through a fixture that includes the editor
        "tests/ui/surfaces/Reference.h:2",       // the same fixture, named from beside it
        "tests/ui/surfaces/Local.h:2",           // a test header of the folder is checked in its own right
        "framework/ui/look/Colours.inl:1",       // a file of any extension is read
        "framework/ui/look/Paths.hpp:1",         // comments before and inside the directive
        "framework/ui/look/Where.h:2",           // a macro names no header the check can follow
        "framework/ui/surfaces/Joined.h:2",      // a directive joined across lines
        "tests/ui/look/IndirectTest.cpp:1",      // a fixture's macro include
    };
    EXPECT_EQ (where, expected);

    // A folder the order does not know is named rather than let through.
    write ("framework/ui/widgets/Widget.h", "#pragma once\n");
    write ("framework/dsp/Filter.h", "#pragma once\n");
    const auto findings = LayerOrder { root }.check();

    for (const auto* folder : { "framework/ui/widgets", "framework/dsp" })
        EXPECT_NE (std::find (findings.begin(), findings.end(), std::string (folder) + ": a folder with no place in the order"),
                   findings.end())
            << folder;
}
} // namespace

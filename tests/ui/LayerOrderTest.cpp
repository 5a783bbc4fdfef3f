// The folders of framework/ui build on one another in one direction, and their tests keep to the same order:
// a file may include its own folder and the folders below it, never one above. Checked on the includes as they
// are written, so a back edge fails here before it can settle in.

#include <gtest/gtest.h>

#include <algorithm>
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

/** What each ui folder may include; the processor framework (the files directly in framework/) is open to all of
    them. */
const std::map<std::string, std::set<std::string>> mayInclude {
    { "look", { "look" } },
    { "surfaces", { "look", "surfaces" } },
    { "controls", { "look", "surfaces", "controls" } },
    { "chrome", { "look", "surfaces", "controls", "chrome" } },
    { "analyser", { "look", "surfaces", "analyser" } },
};

/** Where a file stands in the order. */
struct Place
{
    enum class Kind
    {
        uiFolder,           // framework/ui/<folder>/ and tests/ui/<folder>/
        processorFramework, // files directly in framework/, below every ui folder
        product,            // plugin/, which nothing of the framework may know
        unplaced            // fixtures and support files: they stand where what they include stands
    };

    Kind kind;
    std::string folder; // for a ui folder
};

Place placeOf (const fs::path& relative)
{
    std::vector<std::string> parts;

    for (const auto& part : relative)
        parts.push_back (part.string());

    const auto inFolder = [&parts] (const char* top, const char* sub)
    { return parts.size() >= 4 && parts[0] == top && parts[1] == sub; };

    if (inFolder ("framework", "ui") || inFolder ("tests", "ui"))
        return { Place::Kind::uiFolder, parts[2] };

    if (parts.size() == 2 && parts[0] == "framework")
        return { Place::Kind::processorFramework, {} };

    if (! parts.empty() && parts[0] == "plugin")
        return { Place::Kind::product, {} };

    return { Place::Kind::unplaced, {} };
}

std::string describe (const Place& place)
{
    switch (place.kind)
    {
        case Place::Kind::uiFolder:           return "the " + place.folder + " layer";
        case Place::Kind::processorFramework: return "the processor framework";
        case Place::Kind::product:            return "the product (plugin/)";
        case Place::Kind::unplaced:           break;
    }

    return "nothing";
}

/** One include line, as written. */
struct Include
{
    int line;
    std::string target;
};

std::vector<Include> includesOf (const fs::path& file)
{
    static const std::regex includeLine (R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::vector<Include> found;
    std::ifstream in (file);
    std::string text;

    for (int line = 1; std::getline (in, text); ++line)
        if (std::smatch m; std::regex_search (text, m, includeLine))
            found.push_back ({ line, m[1].str() });

    return found;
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

    /** One line for each include against the order, naming the file and line; also a folder the order lacks. */
    std::vector<std::string> check()
    {
        std::vector<std::string> findings;

        for (const auto* top : { "framework/ui", "tests/ui" })
        {
            if (! fs::is_directory (root / top))
                continue;

            for (const auto& entry : fs::directory_iterator (root / top))
            {
                if (! entry.is_directory())
                    continue;

                const auto folder = entry.path().filename().string();

                if (! mayInclude.contains (folder))
                {
                    findings.push_back (std::string (top) + "/" + folder + ": a folder with no place in the order");
                    continue;
                }

                for (const auto& file : fs::recursive_directory_iterator (entry.path()))
                    if (isSource (file.path()))
                        checkFile (file.path(), findings);
            }
        }

        for (const auto& entry : fs::directory_iterator (root / "framework"))
            if (entry.is_regular_file() && isSource (entry.path()))
                checkFile (entry.path(), findings);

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

    static bool isSource (const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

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

    /** Everything layered that a file's includes reach, passing through unplaced files. */
    void reach (const fs::path& file, std::set<fs::path>& visited, std::vector<Reached>& out)
    {
        if (! visited.insert (file).second)
            return;

        for (const auto& include : includesOf (file))
        {
            const auto target = resolve (file, include.target);

            if (! target)
                continue;

            const auto place = placeOf (relative (*target));
            const auto here = relative (file).string() + ":" + std::to_string (include.line);

            if (place.kind == Place::Kind::unplaced)
            {
                std::vector<Reached> further;
                reach (*target, visited, further);

                for (auto& r : further)
                    out.push_back ({ r.place, here + " " + include.target + (r.via.empty() ? "" : ", " + r.via) });
            }
            else
            {
                out.push_back ({ place, here + " " + include.target });
            }
        }
    }

    static bool allowed (const Place& own, const Place& reached)
    {
        if (reached.kind == Place::Kind::processorFramework)
            return true;

        if (reached.kind == Place::Kind::product)
            return false;

        if (own.kind == Place::Kind::processorFramework)
            return false; // the processor framework knows nothing of its editors

        return mayInclude.at (own.folder).contains (reached.folder);
    }

    void checkFile (const fs::path& file, std::vector<std::string>& findings)
    {
        ++checked;
        const auto own = placeOf (relative (file));

        for (const auto& include : includesOf (file))
        {
            ++read;
            const auto target = resolve (file, include.target);

            if (! target)
                continue;

            const auto location = relative (file).string() + ":" + std::to_string (include.line);
            const auto place = placeOf (relative (*target));
            std::vector<Reached> reached;

            if (place.kind == Place::Kind::unplaced)
            {
                std::set<fs::path> visited;
                reach (*target, visited, reached);
            }
            else
            {
                reached.push_back ({ place, {} });
            }

            for (const auto& r : reached)
                if (! allowed (own, r.place))
                {
                    findings.push_back (location + ": " + describe (own) + " includes \"" + include.target + "\""
                                        + (r.via.empty() ? "" : ", which reaches " + describe (r.place) + " through "
                                                                    + r.via)
                                        + ", above it in the order");
                    break; // one finding per line is enough to find it
                }
        }
    }

    fs::path root;
    int checked = 0;
    int read = 0;
};

TEST (LayerOrder, EveryIncludeOfTheUiFoldersAndTheirTestsKeepsToTheOrder)
{
    LayerOrder order { fs::path (CORVEL_SOURCE_DIR) };
    const auto findings = order.check();

    std::string listed;

    for (const auto& f : findings)
        listed += "\n  " + f;

    EXPECT_TRUE (findings.empty()) << "includes against look <- surfaces <- controls <- chrome, analyser <- look, "
                                      "surfaces, and framework/ below framework/ui:"
                                   << listed;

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
        { "framework/Params.h", "#pragma once\n#include <juce_core/juce_core.h>\n" },
        { "framework/Processor.h", "#pragma once\n#include \"framework/Params.h\"\n" },
        { "framework/Leaky.cpp", "#include \"framework/Params.h\"\n#include \"framework/ui/look/Theme.h\"\n" },
        { "framework/ui/look/Theme.h", "#pragma once\n#include \"framework/Params.h\"\n" },
        { "framework/ui/look/Fonts.cpp", "#include \"framework/ui/look/Theme.h\"\n#include \"framework/ui/surfaces/Plates.h\"\n" },
        { "framework/ui/surfaces/Plates.h", "#pragma once\n#include \"framework/ui/look/Theme.h\"\n#include \"framework/Processor.h\"\n" },
        { "framework/ui/controls/Knob.h", "#pragma once\n#include \"framework/ui/surfaces/Plates.h\"\n#include \"plugin/Engine.h\"\n" },
        { "framework/ui/chrome/Editor.h", "#pragma once\n#include \"framework/ui/controls/Knob.h\"\n" },
        { "framework/ui/analyser/Analyser.cpp", "#include \"framework/ui/surfaces/Plates.h\"\n\n#  include  \"framework/ui/controls/Knob.h\"\n" },
        { "plugin/Engine.h", "#pragma once\n#include \"framework/ui/chrome/Editor.h\"\n" },
        { "tests/support/Harness.h", "#pragma once\n#include \"framework/Processor.h\"\n" },
        { "tests/ui/EditorFixture.h", "#pragma once\n#include \"support/Harness.h\"\n#include \"framework/ui/chrome/Editor.h\"\n" },
        { "tests/ui/controls/KnobTest.cpp", "#include \"framework/ui/controls/Knob.h\"\n#include \"support/Harness.h\"\n" },
        { "tests/ui/surfaces/PlatesTest.cpp", "#include \"framework/ui/surfaces/Plates.h\"\n\n#include \"tests/ui/EditorFixture.h\"\n" },
        { "tests/ui/surfaces/Reference.h", "#pragma once\n#include \"../EditorFixture.h\"\n#include \"Local.h\"\n" },
        { "tests/ui/surfaces/Local.h", "#pragma once\n#include \"framework/ui/chrome/Editor.h\"\n" },
    };

    for (const auto& [path, content] : files)
        write (path, content);

    LayerOrder order { root };
    std::set<std::string> where;

    for (const auto& finding : order.check())
        where.insert (finding.substr (0, finding.find (": ")));

    const std::set<std::string> expected {
        "framework/Leaky.cpp:2",                 // the processor framework knows no editor
        "framework/ui/look/Fonts.cpp:2",         // look below surfaces
        "framework/ui/controls/Knob.h:3",        // the framework knows nothing of the product
        "framework/ui/analyser/Analyser.cpp:3",  // the analyser builds on look and surfaces only
        "tests/ui/surfaces/PlatesTest.cpp:3",    // through a fixture that includes the editor
        "tests/ui/surfaces/Reference.h:2",       // the same fixture, named from beside it
        "tests/ui/surfaces/Local.h:2",           // a test header of the folder is checked in its own right
    };
    EXPECT_EQ (where, expected);

    // A folder the order does not know is named rather than let through.
    write ("framework/ui/widgets/Widget.h", "#pragma once\n");
    const auto findings = LayerOrder { root }.check();
    EXPECT_NE (std::find (findings.begin(), findings.end(), "framework/ui/widgets: a folder with no place in the order"),
               findings.end());
}
} // namespace

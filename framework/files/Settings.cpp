#include "framework/files/Settings.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/SafeXml.h"
#include "framework/files/SettingsFileGate.h"
#include "framework/files/UserFolders.h"

#include <optional>

namespace corvel
{
juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Tamsel Engineering";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    return options;
}

juce::File settingsFileLocation()
{
    const auto options = settingsFileOptions();

   #if JUCE_LINUX || JUCE_BSD
    // The library's own Linux default is a folder named after the vendor right in the home directory;
    // the user's configuration folder is where such a file belongs. Without a home there is none.
    const auto folder = UserFolders::applicationData();

    if (folder == juce::File())
        return {};

    return folder.getChildFile (options.folderName).getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

namespace
{
/** What the library will load from the file, when it may read it and later replace it (see
    SettingsFileGate); nothing when the file must be left alone. Links are followed only within the
    settings folder, as the preset folder's are: a dangling link, a link loop or a link to a file
    elsewhere is a file that cannot be read, so a save never puts a regular file in its place. */
std::optional<juce::StringPairArray> settingsTheLibraryMayRead (const juce::File& location)
{
    if (location == juce::File())
        return std::nullopt;

    if (! location.exists() && ! location.isSymbolicLink())
        return juce::StringPairArray (false);

    const auto bytes = readConfinedBytes (location, { location.getParentDirectory() }, SafeXml::maxDocumentBytes);

    if (! bytes.has_value())
        return std::nullopt;

    return SettingsFileGate::read (bytes->getData(), bytes->getSize());
}

/** The file's save timer must not outlive the library's message system, so the shared file goes
    with the library's other shutdown objects (saving what is pending) instead of lasting until
    static destruction; a later use opens it again from disk. */
struct SharedSettingsFile : private juce::DeletedAtShutdown
{
    SharedSettingsFile()
    {
        const auto location = settingsFileLocation();

        if (const auto expected = settingsTheLibraryMayRead (location))
        {
            file.emplace (location, settingsFileOptions());

            // Read differently after all (changed since the gate read it): never written over.
            if (file->getAllProperties() == *expected)
                return;
        }

        auto inMemoryOnly = settingsFileOptions();
        inMemoryOnly.doNotSave = true;
        file.emplace (juce::File(), inMemoryOnly);
    }

    ~SharedSettingsFile() override { clearSingletonInstance(); }

    std::optional<juce::PropertiesFile> file;

    JUCE_DECLARE_SINGLETON_INLINE (SharedSettingsFile, false)
};
} // namespace

juce::PropertiesFile& getSettingsFile()
{
    return *SharedSettingsFile::getInstance()->file;
}

} // namespace corvel

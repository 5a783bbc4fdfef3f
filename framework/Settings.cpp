#include "framework/Settings.h"

#include "framework/ConfinedFiles.h"
#include "framework/SafeXml.h"
#include "framework/UserFolders.h"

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
    // the user's configuration folder is where such a file belongs.
    return UserFolders::applicationData()
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

namespace
{
/** The library reads the settings file itself, as XML with whatever DOCTYPE it names and through a
    blocking open. So it gets the file only when reading it is harmless: absent, or a regular file
    within the size limit holding nothing or a sound document. Any other file is left alone, never
    read nor replaced: the settings start empty and are kept in memory only. */
juce::File settingsFileToOpen()
{
    const auto location = settingsFileLocation();

    if (! location.exists())
        return location;

    if (const auto text = readConfinedText (location, {}, SafeXml::maxDocumentBytes))
        if (text->isEmpty() || SafeXml::parse (*text) != nullptr)
            return location;

    return {};
}

/** The file's save timer must not outlive the library's message system, so the shared file goes
    with the library's other shutdown objects (saving what is pending) instead of lasting until
    static destruction; a later use opens it again from disk. */
struct SharedSettingsFile : private juce::DeletedAtShutdown
{
    juce::PropertiesFile file { settingsFileToOpen(), settingsFileOptions() };

    ~SharedSettingsFile() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON_INLINE (SharedSettingsFile, false)
};
} // namespace

juce::PropertiesFile& getSettingsFile()
{
    return SharedSettingsFile::getInstance()->file;
}

} // namespace corvel

#include "framework/Settings.h"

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
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

namespace
{
/** The settings file is a timer (it saves a few seconds after a change), and no timer may outlive the message
    system: a plain static would be destroyed at unload, after the library has shut its event loop down. Deleted
    with the library's other shared objects at shutdown, saving what is pending, and made again on the next use. */
class SettingsFileHolder final : private juce::DeletedAtShutdown
{
public:
    SettingsFileHolder() = default;
    ~SettingsFileHolder() override { clearSingletonInstance(); }

    juce::PropertiesFile file { settingsFileLocation(), settingsFileOptions() };

    JUCE_DECLARE_SINGLETON_INLINE (SettingsFileHolder, false)
    JUCE_DECLARE_NON_COPYABLE (SettingsFileHolder)
};
} // namespace

juce::PropertiesFile& getSettingsFile()
{
    return SettingsFileHolder::getInstance()->file;
}

} // namespace corvel

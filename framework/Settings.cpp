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

juce::PropertiesFile& getSettingsFile()
{
    static juce::PropertiesFile file (settingsFileLocation(), settingsFileOptions());
    return file;
}

} // namespace corvel

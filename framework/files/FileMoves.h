#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/** A fresh name to write `target` through: a dot-file in the same folder, named after the target
    but ending in ".tmp" instead of its extension, so that neither a folder listing by extension
    nor a user browsing the folder ever sees a half-written file. */
juce::File hiddenTemporaryFor (const juce::File& target);

/** Writes the document through a hidden temporary (written, flushed, then renamed over the target
    in one step). On failure the target is as it was and no temporary is left behind. */
bool writeXmlReplacing (const juce::XmlElement& xml, const juce::File& target);

/** Writes UTF-8 text (no byte-order mark, every line feed written as `lineEnd`) the same way. */
bool writeTextReplacing (const juce::String& text, const juce::File& target, const char* lineEnd);

/** Writes the bytes the same way. */
bool writeDataReplacing (const juce::MemoryBlock& data, const juce::File& target);

/** Renames `source` to `target` only while no file of that name exists, in one step where the
    system offers it. Never deletes or replaces an existing file: another instance may have just
    saved it. */
bool moveWithoutReplacing (const juce::File& source, const juce::File& target);
} // namespace corvel

#pragma once

#include "framework/files/SafeXml.h"

#include <string>

namespace corvel::test
{
/** The deepest document the screening passes, heaviest in attributes: `root` (holding
    `rootContent` first) with elements nested below it down to SafeXml::maxNestingDepth, every
    element carrying SafeXml::maxAttributesPerElement attributes. */
inline std::string deepestDocument (const std::string& root = "n", const std::string& rootContent = {})
{
    std::string open, close;

    for (int level = 1; level <= SafeXml::maxNestingDepth; ++level)
    {
        const auto tag = level == 1 ? root : std::string ("n");
        open += "<" + tag;

        for (size_t i = 0; i < SafeXml::maxAttributesPerElement; ++i)
            open += " a" + std::to_string (i) + "=\"" + std::to_string (level) + "\"";

        open += ">" + (level == 1 ? rootContent : std::string());
        close = "</" + tag + ">" + close;
    }

    return open + close;
}
} // namespace corvel::test

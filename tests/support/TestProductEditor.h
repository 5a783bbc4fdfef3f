#pragma once

#include "framework/ui/chrome/CorvelEditor.h"

namespace corvel::test
{
/** The test product's editor: the framework's chrome around an empty product area. */
class TestProductEditor final : public CorvelEditor
{
public:
    static constexpr int width = 820, height = 620;

    explicit TestProductEditor (CorvelProcessor& processor);

    void layoutContent (juce::Rectangle<int> area) override;

    /** The area the chrome left for the product at the last layout, in base-size coordinates. */
    juce::Rectangle<int> productArea;
    int layoutCount = 0;

    using CorvelEditor::content;
};
} // namespace corvel::test

/*
 * Framework chrome at a fixed size; layoutContent records the product area and counts layouts.
 */
#include "TestProductEditor.h"

namespace corvel::test
{
TestProductEditor::TestProductEditor (CorvelProcessor& p) : CorvelEditor (p, "TestProduct", Accent {}, width, height)
{
    finishSetup();
}

void TestProductEditor::layoutContent (juce::Rectangle<int> area)
{
    productArea = area;
    ++layoutCount;
}
} // namespace corvel::test

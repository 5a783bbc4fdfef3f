#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvel
{
/** The strip at the bottom of every editor: the editor's items (the Bypass, Delta and Match chips) at the right,
    and on the rest of the width the help line of the control under the mouse, or a hint on using the knobs.

    It listens to the mouse events of the whole content component, so it sees every control of the header, the
    product area and itself.
*/
class FooterBar final : public juce::Component
{
public:
    /** Starts following the mouse over `watched` and all its nested children. */
    explicit FooterBar (juce::Component& watched);
    ~FooterBar() override;

    /** Appends an item, shown right-aligned; the first item added sits against the right margin. */
    void addItem (juce::Component* component, int width);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The areas of the visible items, in the footer's coordinates: every point in them belongs to an item. */
    juce::RectangleList<int> itemAreas() const;

    /** The help text shown now; empty when the pointer is over no control with one. */
    const juce::String& getHelp() const noexcept { return help; }

    /** The area the help line is drawn into; narrower than minimumTextWidth means no text at all. */
    juce::Rectangle<int> textBox() const;

    /** What the line shows for a given box width: the help text, the long or the short hint. */
    juce::String textForWidth (int boxWidth) const;

    /** The help text of a component: the first one up its parent chain that carries the property ends the
        search, even when its text is empty.
    */
    static juce::String findHelpText (const juce::Component* start);

    static constexpr const char* longHint = "Knobs: drag, Shift = fine, double-click = type value, Ctrl-click = reset";
    static constexpr const char* shortHint = "Shift = fine, double-click = type, Ctrl-click = reset";
    static constexpr int minimumTextWidth = 90;

private:
    struct Item
    {
        juce::Component* component = nullptr;
        int width = 0;
    };

    juce::Component* watched;
    std::vector<Item> items;
    juce::String help;

    void lookUpHelp (const juce::MouseEvent&);
    juce::Font textFontForLine() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBar)
};
} // namespace corvel

/*
 * Footer strip that places its items right to left along its right edge and shows, in the space
 * left of them, a help line for whatever the mouse is over within the watched component tree.
 * Mouse moves anywhere under the watched component look up the nearest ancestor carrying the help
 * property; with no help found, a long or short hint is chosen by the text box's width. Painting
 * draws the skin's rule or background, then the text on one line, or on two smaller lines when one
 * line does not fit.
 */
#include "framework/ui/chrome/FooterBar.h"

#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <cmath>

namespace corvel
{
namespace
{
// The property key that setHelpText-style callers must store on a component for findHelpText to
// find it.
constexpr const char* helpProperty = "corvelHelp";

constexpr int sideMargin = 8;     // between the footer's edges and its items
constexpr int itemGap = 8;        // between neighbouring items
constexpr int maxItemHeight = 22;
constexpr int textLeft = 14;
constexpr int textGapToItems = 12;
constexpr float studioTextSize = 12.0f;
constexpr float instrumentTextSize = 11.5f;
constexpr float twoLineTextSize = 11.0f; // small enough for two lines in the 30 px text box
constexpr float instrumentRuleThickness = 1.5f;
constexpr float backgroundAlpha = 0.7f;

int textWidthRoundedUp (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (font, text)));
}
} // namespace

FooterBar::FooterBar (juce::Component& watchedComponent) : watched (&watchedComponent)
{
    // Listens to nested children too, so the watched component must outlive the footer, whose
    // destructor removes this listener.
    watched->addMouseListener (this, true);
}

FooterBar::~FooterBar()
{
    watched->removeMouseListener (this);
}

void FooterBar::addItem (juce::Component* component, int width)
{
    items.push_back ({ component, width });
    addAndMakeVisible (component);
    resized();
}

juce::String FooterBar::findHelpText (const juce::Component* start)
{
    // Walks up from the hovered component, so the nearest ancestor with help text wins over outer
    // ones; an empty string means none was found.
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (helpProperty))
            return value->toString();

    return {};
}

void FooterBar::lookUpHelp (const juce::MouseEvent& e)
{
    const auto text = findHelpText (e.eventComponent);

    // Repaints only when the text changes, since mouse moves arrive continually.
    if (text != help)
    {
        help = text;
        repaint();
    }
}

void FooterBar::mouseMove (const juce::MouseEvent& e)
{
    lookUpHelp (e);
}

void FooterBar::mouseEnter (const juce::MouseEvent& e)
{
    lookUpHelp (e);
}

void FooterBar::mouseExit (const juce::MouseEvent&)
{
    if (help.isNotEmpty())
    {
        help.clear();
        repaint();
    }
}

void FooterBar::resized()
{
    // For a 32 px footer: h = 30, itemHeight = min(22, 22) = 22, itemTop = 2 + 4 = 6, leaving the
    // top 2 px for the rule.
    const auto h = juce::jmax (getHeight() - 2, 0);
    const auto itemHeight = juce::jmin (h - 8, maxItemHeight);
    const auto itemTop = 2 + (h - itemHeight) / 2;
    auto free = juce::jmax (getWidth() - 2 * sideMargin, 0);
    const auto left = sideMargin;

    // The first item added sits rightmost. At width 300, free = 284: a 96 px item lands at x = 196
    // and free becomes 180; 84 px lands at 104, free 88; a 104 px item is cut to 88 at x = 8, and
    // free ends at 0 because the gap is capped by what remains.
    for (auto& item : items)
    {
        const auto w = juce::jmin (item.width, free);
        item.component->setBounds (left + free - w, itemTop, w, juce::jmax (itemHeight, 0));
        free -= w + juce::jmin (free - w, itemGap);
    }

    repaint();
}

juce::RectangleList<int> FooterBar::itemAreas() const
{
    juce::RectangleList<int> areas;

    for (const auto& item : items)
        if (item.component->isVisible() && ! item.component->getBounds().isEmpty())
            areas.addWithoutMerging (item.component->getBounds());

    return areas;
}

juce::Rectangle<int> FooterBar::textBox() const
{
    const auto top = 2;
    const auto height = juce::jmax (getHeight() - 2, 0);

    // Items run right to left, so the last visible one is leftmost and bounds the text box 12 px
    // short of it.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->component->isVisible())
            return { textLeft, top, juce::jmax (it->component->getX() - textGapToItems - textLeft, 0), height };

    return { textLeft, top, juce::jmax (getWidth() - 2 * textLeft, 0), height };
}

juce::Font FooterBar::textFontForLine() const
{
    return textFont (isSkin (Skin::instrument) ? instrumentTextSize : studioTextSize, 0);
}

juce::String FooterBar::textForWidth (int boxWidth) const
{
    if (help.isNotEmpty())
        return help;

    // The long hint is shown only when it fits on one line at the current skin's font.
    return boxWidth < textWidthRoundedUp (textFontForLine(), longHint) ? juce::String (shortHint)
                                                                        : juce::String (longHint);
}

void FooterBar::paint (juce::Graphics& g)
{
    const auto& t = theme();
    const auto w = static_cast<float> (getWidth());

    if (isSkin (Skin::instrument))
    {
        g.setColour (t.text);
        g.fillRect (0.0f, 1.0f, w, instrumentRuleThickness);
    }
    else
    {
        g.setColour (t.baseFill.withMultipliedAlpha (backgroundAlpha));
        g.fillRect (getLocalBounds());
        g.setColour (t.outline);
        g.fillRect (0.0f, 0.0f, w, 1.0f);
    }

    const auto box = textBox();

    // Too narrow a box shows no text at all rather than a clipped fragment.
    if (box.getWidth() < minimumTextWidth)
        return;

    const auto text = textForWidth (box.getWidth());
    const auto font = textFontForLine();
    g.setColour (help.isNotEmpty() ? t.textDim : t.textFaint);

    if (box.getWidth() >= textWidthRoundedUp (font, text))
    {
        g.setFont (font);
        drawFittedLine (g, text, box.toFloat(), juce::Justification::centredLeft, true);
        return;
    }

    // Text that overflows one line, such as long help text, drops to the smaller size and may wrap
    // onto two lines.
    g.setFont (textFont (twoLineTextSize, 0));
    drawFittedText (g, text, box, juce::Justification::centredLeft, 2, 1.0f);
}
} // namespace corvel

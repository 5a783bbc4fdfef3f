#include "framework/ui/MenuTrailRepainter.h"

namespace corvel
{
MenuTrailRepainter& MenuTrailRepainter::getInstance()
{
    static MenuTrailRepainter instance;
    return instance;
}

void MenuTrailRepainter::watch (juce::Component& menuWindow)
{
    menuWindow.addComponentListener (&getInstance());
}

void MenuTrailRepainter::componentVisibilityChanged (juce::Component& menuWindow)
{
    if (! menuWindow.isVisible())
        repaintUnder (menuWindow);
}

void MenuTrailRepainter::componentBeingDeleted (juce::Component& menuWindow)
{
    if (menuWindow.isVisible())
        repaintUnder (menuWindow);

    menuWindow.removeComponentListener (this);
}

void MenuTrailRepainter::repaintUnder (juce::Component& menuWindow)
{
    // The paint comes after the window's own removal in the window system's order of requests, so it lands on the
    // uncovered area.
    const auto covered = menuWindow.getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window != &menuWindow)
            if (const auto area = window->getLocalArea (nullptr, covered).getIntersection (window->getLocalBounds());
                ! area.isEmpty())
                window->repaint (area);
}
} // namespace corvel

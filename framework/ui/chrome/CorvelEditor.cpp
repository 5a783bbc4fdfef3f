#include "framework/ui/chrome/CorvelEditor.h"

#include "framework/files/Settings.h"
#include "framework/processor/CorvelProcessor.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/surfaces/RenderedImageBudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvel
{
namespace
{
constexpr int noiseTileSize = 128;
constexpr int noiseSeed = 0x5eed;
constexpr int noiseAlphaLevels = 7; // alpha bytes 0 to 6: a grain felt rather than seen

constexpr int headerHeight = 52;
constexpr int footerHeight = 32;
constexpr int matchRefreshHz = 4;
constexpr int cornerSize = 18; // the square JUCE's editor keeps its resize corner in

constexpr int bypassChipWidth = 96;
constexpr int deltaChipWidth = 84;
constexpr int matchChipWidth = 104;

// The instrument skin's bezel, inset from the content's edges, and the area inset from the bezel.
constexpr int bezelSide = 12, bezelTopBottom = 10, bezelLipAllowance = 6;
constexpr int areaSide = 14, areaTopBottom = 4;
constexpr float bezelCorner = 14.0f;
constexpr float gripDotDiameter = 2.4f;

/** The open editors of the process: a skin chosen in one of them is shown by all, since the themes are shared. */
std::vector<CorvelEditor*>& openEditors()
{
    static std::vector<CorvelEditor*> editors;
    return editors;
}

/** A base-size length at a scale, rounded to the nearest pixel. */
int scaledSize (int baseLength, double scale)
{
    return juce::roundToInt (static_cast<double> (baseLength) * scale);
}

Skin resolveSkin()
{
    if (const auto forced = forcedSkin())
        return *forced;

    if (const auto preferred = productSkin())
        return *preferred;

    return getSettingsFile().getValue (settingsKeys::skin, "instrument") == "dark" ? Skin::studio
                                                                                     : Skin::instrument;
}

/** No control takes the keyboard focus when the editor opens. */
class NoDefaultFocusTraverser final : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};
} // namespace

//==============================================================================
CorvelEditor::Content::Content() : noise (makeNoiseTexture (noiseTileSize))
{
    setOpaque (true);
}

void CorvelEditor::Content::resized()
{
    if (layoutHook)
        layoutHook (getLocalBounds());
}

void CorvelEditor::Content::paint (juce::Graphics& g)
{
    if (paintStarting)
        paintStarting (g);

    if (isSkin (Skin::mirel))
        g.fillAll (mirel::colours::surfaceBlack);
    else if (isSkin (Skin::studio))
        paintStudio (g);
    else
        paintInstrumentBezel (g);
}

void CorvelEditor::Content::paintStudio (juce::Graphics& g)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (t.window, 0.0f, t.baseFill, h));
    g.fillRect (bounds);

    g.setGradientFill (juce::ColourGradient (t.accent.primary.withAlpha (0.10f), 0.18f * w, 0.05f * h,
                                             juce::Colours::transparentBlack, 0.18f * w, 0.75f * h, true));
    g.fillRect (bounds);

    g.setGradientFill (juce::ColourGradient (t.accent.secondary.withAlpha (0.06f), 0.9f * w, h,
                                             juce::Colours::transparentBlack, 0.9f * w, 0.35f * h, true));
    g.fillRect (bounds);

    if (noise.isValid())
    {
        g.setTiledImageFill (noise, 0, 0, 1.0f);
        g.fillRect (bounds);
    }
}

void CorvelEditor::Content::paintInstrumentBezel (juce::Graphics& g)
{
    const auto& t = theme();
    g.fillAll (t.windowFill);

    if (bezel.getWidth() <= 0.0f || bezel.getHeight() <= 0.0f)
        return;

    const auto b = bezel;
    g.setColour (juce::Colours::black.withAlpha (0.10f));
    g.fillRoundedRectangle (b.getX() - 2.0f, b.getY() + 10.0f, b.getWidth() + 4.0f, b.getHeight(), bezelCorner);
    g.setColour (t.baseFill);
    g.fillRoundedRectangle (b.translated (0.0f, 6.0f), bezelCorner);
    g.setColour (t.widget);
    g.fillRoundedRectangle (b, bezelCorner);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRect (b.getX() + bezelCorner, b.getY() + 1.0f, juce::jmax (b.getWidth() - 2.0f * bezelCorner, 0.0f), 1.0f);

    const juce::Point<float> grip (b.getRight() - 9.0f, b.getBottom() - 9.0f);
    g.setColour (t.textFaint);

    for (const auto centre : { grip, grip.translated (-5.0f, 0.0f), grip.translated (0.0f, -5.0f) })
        g.fillEllipse (juce::Rectangle<float> (gripDotDiameter, gripDotDiameter).withCentre (centre));
}

//==============================================================================
void CorvelEditor::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                             const juce::Rectangle<int>& limits, bool isStretchingTop,
                                             bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    if (isUserDragging && isUserDragging())
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    // A host that sizes its window freely would fight a fixed ratio; only the limits apply here, and the
    // settle step brings a drifted ratio back once the resize is over.
    const auto ratio = getFixedAspectRatio();
    setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, false, false, false, false);
    setFixedAspectRatio (ratio);
}

//==============================================================================
CorvelEditor::CorvelEditor (CorvelProcessor& p, const juce::String& shortName, Accent productAccent, int width,
                            int height)
    : juce::AudioProcessorEditor (p),
      processor (p),
      baseWidth (width),
      baseHeight (height),
      accent (productAccent),
      lookAndFeel (LookAndFeel::getShared()),
      header (p, shortName),
      footer (content),
      bypassChip ("Bypass", dynamic_cast<juce::RangedAudioParameter*> (p.getBypassParameter()), &p.undoManager),
      deltaChip ("Delta", nullptr, nullptr),
      matchChip ("Match", nullptr, nullptr),
      matchRefresh ([this] { refreshChips(); }),
      settleTimer ([this] { settleSize(); }),
      hostSizeTimer ([this] { hostSizeCheck(); })
{
    pinGraphicsLibrariesOnce();
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    applyResolvedSkin();
    lookAndFeel->applyThemeColours();
    setLookAndFeel (lookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    openEditors().push_back (this);

    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    bypassChip.icon = powerIcon();
    bypassChip.hasIcon = true;
    bypassChip.alert = true;
    corvel::setHelpText (bypassChip, "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
    bypassChip.onAltClick = [this] { bypassAltClicked(); };
    bypassChip.onToggle = [this] (bool)
    {
        bypassToggled();
    };
    footer.addItem (&bypassChip, bypassChipWidth);

    corvel::setHelpText (deltaChip, "Delta: listen to what the effect adds or removes (wet minus dry)");
    deltaChip.on = processor.deltaEnabled.load();
    deltaChip.onAmount.target = deltaChip.on ? 1.0f : 0.0f;
    deltaChip.repaint();
    deltaChip.onToggle = [this] (bool on) { deltaToggled (on); };
    footer.addItem (&deltaChip, deltaChipWidth);

    corvel::setHelpText (matchChip, "Match: level the effect to the input's loudness for a fair bypass A/B");
    matchChip.on = processor.levelMatchEnabled.load();
    matchChip.onAmount.target = matchChip.on ? 1.0f : 0.0f;
    matchChip.repaint();
    matchChip.onToggle = [this] (bool on) { matchToggled (on); };
    footer.addItem (&matchChip, matchChipWidth);

    matchRefresh.startTimerHz (matchRefreshHz);

    header.onInterfaceSizeChosen = [this] (float scale) { interfaceSizeChosen (scale); };
    header.onSkinChosen = [this] (Skin skin) { skinChosen (skin); };
    content.layoutHook = [this] (juce::Rectangle<int> area) { layoutChrome (area); };
}

CorvelEditor::~CorvelEditor()
{
    setLookAndFeel (nullptr);

    auto& editors = openEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());

    // A compare is the open editor's listening: with no editor left to end it, it ends here.
    if (std::none_of (editors.begin(), editors.end(), [this] (auto* open) { return &open->processor == &processor; }))
        processor.endBypassCompare();

    if (editors.empty())
    {
        // Menus still open hold the look-and-feel that goes with the last editor; they close first.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        mirel::releaseRenderedImages();
    }
}

int CorvelEditor::getLiveEditorCount() noexcept
{
    return static_cast<int> (openEditors().size());
}

void CorvelEditor::pinGraphicsLibrariesOnce()
{
#if JUCE_WINDOWS
    // The renderer's libraries must stay loaded until the process ends, even after the last editor has gone:
    // unloading them while the host still holds their objects crashes. The flag is set before the attempt, so a
    // failure is never retried.
    static bool attempted = false;

    if (attempted)
        return;

    attempted = true;
    constexpr unsigned long pinFlag = 1;
    using GetModuleHandleExW = int (__stdcall*) (unsigned long, const wchar_t*, void**);

    juce::DynamicLibrary kernel;

    if (! kernel.open ("kernel32.dll"))
        return;

    if (auto* getHandle = reinterpret_cast<GetModuleHandleExW> (kernel.getFunction ("GetModuleHandleExW")))
    {
        for (const auto* name : { L"d2d1.dll", L"d3d11.dll", L"dxgi.dll", L"dcomp.dll", L"dwrite.dll" })
        {
            void* handle = nullptr;
            getHandle (pinFlag, name, &handle);
        }
    }

    kernel.close();
#endif
}

juce::Image CorvelEditor::makeNoiseTexture (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random random (noiseSeed);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelAt (x, y, juce::Colour::fromRGBA (255, 255, 255,
                                                            static_cast<juce::uint8> (random.nextInt (noiseAlphaLevels))));

    return image;
}

void CorvelEditor::applyResolvedSkin()
{
    auto accentCopy = accent; // the mirel skin overwrites the accent it is given
    applySkin (resolveSkin(), accentCopy);
}

std::unique_ptr<juce::ComponentTraverser> CorvelEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<NoDefaultFocusTraverser>();
}

void CorvelEditor::paint (juce::Graphics& g)
{
    g.fillAll (isSkin (Skin::mirel) ? mirel::colours::surfaceBlack : theme().windowFill);
}

void CorvelEditor::layoutChrome (juce::Rectangle<int> area)
{
    if (isSkin (Skin::instrument))
    {
        const auto frame = area.reduced (bezelSide, bezelTopBottom);
        const juce::Rectangle<int> b (frame.getX(), frame.getY(), juce::jmax (frame.getWidth(), 0),
                                      juce::jmax (frame.getHeight() - bezelLipAllowance, 0));
        content.bezel = b.toFloat();
        area = b.reduced (areaSide, areaTopBottom);
        area.setSize (juce::jmax (area.getWidth(), 0), juce::jmax (area.getHeight(), 0));
    }
    else
    {
        content.bezel = {};
    }

    header.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), headerHeight)));
    footer.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), footerHeight)));
    layoutContent (area);
}

//==============================================================================
juce::String CorvelEditor::matchLabel (bool levelMatchOn, float gainDb)
{
    if (! levelMatchOn)
        return "Match";

    if (! std::isfinite (gainDb))
        return "Match 0.0"; // a gain the meter could not measure is no gain to show

    const auto g = std::round (2.0 * static_cast<double> (gainDb)) / 2.0; // std::round takes halves away from zero
    const auto sign = g > 0.0 ? "+" : (g < 0.0 ? "-" : "");
    return juce::String ("Match ") + sign + juce::String (std::abs (g), 1);
}

void CorvelEditor::refreshMatchChip()
{
    const auto on = processor.levelMatchEnabled.load();

    if (matchChip.on != on)
    {
        matchChip.on = on;
        matchChip.onAmount.target = on ? 1.0f : 0.0f;
        matchChip.repaint();
    }

    const auto label = matchLabel (on, processor.getLevelMatchGainDb());

    if (label != matchChip.getText())
    {
        matchChip.setText (label);
        matchChip.repaint();
    }
}

void CorvelEditor::refreshChips()
{
    refreshMatchChip();

    // A compare holds delta off and gives it back when it ends, which it may do on any thread.
    if (const auto delta = processor.deltaEnabled.load(); deltaChip.on != delta)
    {
        deltaChip.on = delta;
        deltaChip.onAmount.target = delta ? 1.0f : 0.0f;
        deltaChip.repaint();
    }
}

void CorvelEditor::bypassAltClicked()
{
    processor.flipBypassCompare();
    refreshChips();
}

void CorvelEditor::bypassToggled()
{
    // The click's own change of bypass has ended a compare, keeping the bypass the click set.
    refreshChips();
}

void CorvelEditor::deltaToggled (bool on)
{
    // A click during a compare ends it, and then sets delta as clicked.
    processor.endBypassCompare();
    processor.deltaEnabled.exchange (on);
    refreshChips();
}

void CorvelEditor::matchToggled (bool on)
{
    // A click during a compare only ends it: level match returns to the user's own setting.
    if (processor.isBypassCompareActive())
        processor.endBypassCompare();
    else
        processor.levelMatchEnabled.exchange (on);

    refreshChips();
}

void CorvelEditor::skinChosen (Skin skin)
{
    auto& settings = getSettingsFile();
    settings.setValue (settingsKeys::skin, skin == Skin::studio ? "dark" : "instrument");
    settings.saveIfNeeded();

    applyResolvedSkin();
    lookAndFeel->applyThemeColours();

    for (auto* open : openEditors())
    {
        open->content.resized(); // the bezel comes or goes with the skin
        open->sendLookAndFeelChange();
        open->content.repaint();
    }
}

//==============================================================================
// Scaling and resizing.

void CorvelEditor::finishSetup()
{
    // The stored scale is read before any size is set, and sizes set while opening do not write it back, so a
    // transient host size can never replace the user's interface size.
    const auto s = juce::jlimit (minimumScale, maximumScale, processor.getUiScale());

    setOpaque (true);

    const auto ratio = static_cast<double> (baseWidth) / static_cast<double> (baseHeight);
    constrainer.setFixedAspectRatio (ratio);
    constrainer.setSizeLimits (scaledSize (baseWidth, minimumScale), scaledSize (baseHeight, minimumScale),
                               scaledSize (baseWidth, maximumScale), scaledSize (baseHeight, maximumScale));
    constrainer.isUserDragging = [this] { return isCornerDragged(); };
    setConstrainer (&constrainer);
    setResizable (true, true);
    spareTheFooterItems();

    content.setSize (baseWidth, baseHeight);

    setSize (scaledSize (baseWidth, s), scaledSize (baseHeight, s));
    settledWidth = getWidth();
    settledHeight = getHeight();

    setupFinished = true;
    applyContentTransform();
}

float CorvelEditor::applyContentTransform()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto bw = static_cast<float> (baseWidth), bh = static_cast<float> (baseHeight);
    const auto s = juce::jmin (h / bh, w / bw);

    content.setTransform (juce::AffineTransform::scale (s).translated (std::floor ((w - s * bw) / 2.0f),
                                                                       std::floor ((h - s * bh) / 2.0f)));
    return s;
}

void CorvelEditor::resized()
{
    if (! setupFinished || getWidth() <= 0 || getHeight() <= 0)
        return;

    processor.setUiScale (applyContentTransform());

    if (plateScale <= 0.0f)
        return;

    if (! liveResize)
    {
        liveResize = true;

        if (auto* peer = getPeer())
        {
            const auto software = peer->getAvailableRenderingEngines().indexOf ("Software Renderer");

            if (software >= 0 && software != peer->getCurrentRenderingEngine())
            {
                savedEngine = peer->getCurrentRenderingEngine();
                peer->setCurrentRenderingEngine (software);
            }
        }
    }

    settleTimer.startTimer (settleDelayMs);
}

namespace
{
/** JUCE's resize corner, except where the footer's chips lie under it: their every point is theirs, to click
    and to see.
*/
class FooterSparingCorner final : public juce::ResizableCornerComponent
{
public:
    FooterSparingCorner (juce::Component& editor, juce::ComponentBoundsConstrainer& limits, FooterBar& footerBar)
        : juce::ResizableCornerComponent (&editor, &limits), footer (footerBar)
    {}

    bool hitTest (int x, int y) override
    {
        if (! juce::ResizableCornerComponent::hitTest (x, y))
            return false;

        // A pixel that touches a chip at all is the chip's, whichever way the scaling rounds its edges.
        const auto pixel = footer.getLocalArea (this, juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f));

        for (const auto& area : footer.itemAreas())
            if (area.toFloat().intersects (pixel))
                return false;

        return true;
    }

    void paint (juce::Graphics& g) override
    {
        for (const auto& area : footer.itemAreas())
            g.excludeClipRegion (getLocalArea (&footer, area.toFloat()).getSmallestIntegerContainer());

        juce::ResizableCornerComponent::paint (g);
    }

private:
    FooterBar& footer;
};
} // namespace

void CorvelEditor::spareTheFooterItems()
{
    if (resizableCorner == nullptr)
        return;

    juce::Component::removeChildComponent (resizableCorner.get());
    resizableCorner = std::make_unique<FooterSparingCorner> (*this, constrainer, footer);
    juce::Component::addAndMakeVisible (resizableCorner.get());
    resizableCorner->setAlwaysOnTop (true);
    resizableCorner->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}

bool CorvelEditor::isCornerDragged() const
{
    return resizableCorner != nullptr && resizableCorner->isMouseButtonDown();
}

void CorvelEditor::settleSize()
{
    settleTimer.stopTimer();

    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
    {
        settleTimer.startTimer (settleDelayMs);
        return;
    }

    if (fitPending)
    {
        fitPending = false;

        if (const auto parentArea = parentAreaInOwnUnits(); ! parentArea.isEmpty() && parentArea != getBounds())
            setBounds (parentArea);
    }

    const auto w = getWidth(), h = getHeight();
    const auto baseRatio = static_cast<double> (baseWidth) / static_cast<double> (baseHeight);

    if (h > 0 && std::abs ((static_cast<double> (w) / h) / baseRatio - 1.0) >= ratioSnapTolerance
        && ! (w == snappedWidth && h == snappedHeight))
    {
        snappedWidth = w;
        snappedHeight = h;
        const auto dw = settledWidth > 0 ? std::abs (static_cast<double> (w) / settledWidth - 1.0) : 1.0;
        const auto dh = settledHeight > 0 ? std::abs (static_cast<double> (h) / settledHeight - 1.0) : 0.0;
        const auto s = juce::jlimit (static_cast<double> (minimumScale), static_cast<double> (maximumScale),
                                     dw >= dh ? static_cast<double> (w) / baseWidth
                                              : static_cast<double> (h) / baseHeight);
        fitPending = true;
        setSize (scaledSize (baseWidth, s), scaledSize (baseHeight, s));
        return;
    }

    settledWidth = w;
    settledHeight = h;
    liveResize = false;

    if (auto* peer = getPeer(); peer != nullptr && savedEngine >= 0)
        peer->setCurrentRenderingEngine (savedEngine);

    savedEngine = -1;
    content.repaint();
}

void CorvelEditor::interfaceSizeChosen (float scale)
{
    const auto s = juce::jlimit (minimumScale, maximumScale, scale);
    setSize (scaledSize (baseWidth, s), scaledSize (baseHeight, s));
}

juce::Rectangle<int> CorvelEditor::parentAreaInOwnUnits() const
{
    // A host's scale reaches the editor as a transform on it (the plug-in wrapper's setScaleFactor), so the
    // parent measures the editor's size times that scale: sizes are compared only in the editor's own units.
    if (auto* parent = getParentComponent())
        return getLocalArea (parent, parent->getLocalBounds().toFloat()).withZeroOrigin().toNearestInt();

    return {};
}

void CorvelEditor::parentSizeChanged()
{
    hostSizeTimer.startTimer (hostSizeDelayMs);
}

void CorvelEditor::hostSizeCheck()
{
    hostSizeTimer.stopTimer();

    if (getParentComponent() == nullptr || liveResize)
        return;

    const auto parentArea = parentAreaInOwnUnits();
    const auto pw = parentArea.getWidth(), ph = parentArea.getHeight();
    const auto w = getWidth(), h = getHeight();

    if (std::abs (pw - w) <= hostSizeTolerance && std::abs (ph - h) <= hostSizeTolerance)
        return;

    if (pw == lastHostWidth && ph == lastHostHeight)
        return;

    lastHostWidth = pw;
    lastHostHeight = ph;

    // Changing the size and back makes the wrapper report the editor's size to the host once more.
    setSize (w, h + 1);
    setSize (w, h);
}
} // namespace corvel

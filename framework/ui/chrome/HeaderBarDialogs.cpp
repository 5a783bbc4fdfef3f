// The header's settings menu, text prompts, failure alerts and the opening of the preset browser.

#include "framework/ui/chrome/HeaderBar.h"

#include "framework/processor/CorvelProcessor.h"
#include "framework/ui/controls/CheckedPasteTextEditor.h"
#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/chrome/PresetBrowser.h"

#include <cmath>

namespace corvel
{
namespace
{
constexpr float sizeTickTolerance = 0.02f;

juce::String productVersion()
{
    return JucePlugin_VersionString;
}

/** Shows a dialog as a child of the editor's top-level component.

    The library builds every alert window as a desktop window of its own, and addAndMakeVisible makes a component
    visible before it adds it to the parent, which is what takes it off the desktop: in between, the window is
    mapped. The window manager then frames and focuses it; when it goes, the focus falls back to the host's window,
    and a host that keeps its own key window there (as hosts built on the library's embedding do) does not hand it
    back, so the keys typed into the dialog are lost. Taken off the desktop first, the dialog is never mapped.
*/
void showInside (juce::Component& top, juce::AlertWindow& dialog)
{
    dialog.removeFromDesktop();
    top.addAndMakeVisible (dialog);
}

/** Centres a dialog in the top-level component, drawn at the interface's scale as the menus and the browser are:
    the editor scales its content as a whole, and a dialog at its base size would look tiny at 200 % and cover
    most of the editor at 60 %. `reference` is a component of the scaled content.
*/
void centreAtInterfaceScale (juce::AlertWindow& dialog, juce::Component& top, juce::Component& reference)
{
    const auto shown = top.getLocalArea (&reference, reference.getLocalBounds().toFloat());
    const auto scale = reference.getWidth() > 0 ? shown.getWidth() / static_cast<float> (reference.getWidth()) : 1.0f;
    const auto centre = juce::Point<int> (top.getWidth() / 2, top.getHeight() / 2);

    dialog.setTransform ({});
    dialog.setCentrePosition (centre);
    dialog.setTransform (
        juce::AffineTransform::scale (scale, scale, static_cast<float> (centre.x), static_cast<float> (centre.y)));

    // JUCE places a dialog's shadow pieces by its untransformed bounds: scaled, they would stand apart from it.
    if (std::abs (scale - 1.0f) > 0.001f)
        dialog.setDropShadowEnabled (false);
}

/** Why a typed name cannot name a user preset, empty when it can. */
juce::String nameProblem (const juce::String& name)
{
    const auto fileName = PresetManager::legalPresetName (name);

    if (fileName.isEmpty())
        return "\"" + name + "\" has no characters a preset name can keep; please choose another name.";

    if (PresetManager::isReservedForUserPresets (fileName))
        return "\"" + name + "\" is reserved; please choose another name.";

    return {};
}

/** The prompt for a preset's name, whose field is where typing goes.

    A key reaches the window itself, not its field, while the keyboard focus is elsewhere: with a component that
    held it when the prompt opened and got it back (a host window regaining the focus returns it to the component
    that had it last), or nowhere (a host that has not passed the focus on to the editor yet). The field then takes
    the focus and the key, so no typed character is lost and Return confirms the name the field shows.

    The field pastes only checked text, so it is an editor of its own rather than one of the alert window's text
    boxes: it is set up and laid out as the window sets up and lays out those (in a holder as tall as the room the
    window gives a text box, the field across the holder's top at the window's 80 %).
*/
class NamePrompt final : public juce::AlertWindow
{
public:
    NamePrompt (const juce::String& title, const juce::String& initialText, const juce::String& placeholder)
        : juce::AlertWindow (title, juce::String(), juce::MessageBoxIconType::NoIcon, nullptr)
    {
        field.setSelectAllWhenFocused (true);
        field.setEscapeAndReturnKeysConsumed (false);
        field.setColour (juce::TextEditor::outlineColourId, findColour (juce::ComboBox::outlineColourId));
        field.setFont (getLookAndFeel().getAlertWindowMessageFont());
        field.setText (initialText);
        field.setCaretPosition (initialText.length());
        field.setTextToShowWhenEmpty (placeholder, theme().textFaint);

        fieldHolder.setInterceptsMouseClicks (false, true);
        fieldHolder.setExplicitFocusOrder (1);
        fieldHolder.addAndMakeVisible (field);
        fieldHolder.setSize (0, textBoxRoom);
        addCustomComponent (&fieldHolder);
    }

    ~NamePrompt() override
    {
        // As the alert window does for its own text boxes: the focus must not move to the field while the window
        // goes.
        field.setWantsKeyboardFocus (false);
        giveAwayKeyboardFocus();
        removeAllChildren();
    }

    juce::TextEditor& getField() noexcept { return field; }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! field.hasKeyboardFocus (false))
        {
            // Only a field on the screen can take the focus; the key goes to it all the same.
            if (field.isShowing())
                field.grabKeyboardFocus();

            if (field.keyPressed (key))
                return true;
        }

        return juce::AlertWindow::keyPressed (key);
    }

    void resized() override
    {
        // The window places the holder after sizing itself; the holder only follows the window's width.
        fieldHolder.setSize (proportionOfWidth (fieldWidthShare), textBoxRoom);
        field.setBounds (0, 0, fieldHolder.getWidth(), fieldHeight);
    }

private:
    // The alert window gives a text box 50 px of its height, 22 px for the box and 10 px below each component.
    static constexpr int textBoxRoom = 40;
    static constexpr int fieldHeight = 22;
    static constexpr float fieldWidthShare = 0.8f;

    juce::Component fieldHolder;
    CheckedPasteTextEditor field;
};

NamePrompt* asNamePrompt (juce::AlertWindow* window)
{
    return dynamic_cast<NamePrompt*> (window);
}
} // namespace

//==============================================================================
juce::PopupMenu HeaderBar::buildSettingsMenu()
{
    const auto scale = processor.getUiScale();
    juce::Component::SafePointer<HeaderBar> safe (this);

    juce::PopupMenu sizes;

    for (const auto s : interfaceSizes)
        sizes.addItem (juce::String (juce::roundToInt (s * 100.0f)) + "%", true, std::abs (scale - s) < sizeTickTolerance,
                       [safe, s]
                       {
                           if (safe != nullptr && safe->onInterfaceSizeChosen)
                               safe->onInterfaceSizeChosen (s);
                       });

    juce::PopupMenu menu;
    menu.addSectionHeader (productCategory (shortName) + "  v" + productVersion());
    menu.addSubMenu ("Interface size", sizes);

    if (! forcedSkin().has_value())
    {
        const auto instrument = theme().skin == static_cast<int> (Skin::instrument);
        juce::PopupMenu skins;
        const auto choose = [safe] (Skin skin)
        {
            return [safe, skin]
            {
                if (safe != nullptr && safe->onSkinChosen)
                    safe->onSkinChosen (skin);
            };
        };
        skins.addItem ("Instrument (light)", true, instrument, choose (Skin::instrument));
        skins.addItem ("Studio (dark)", true, ! instrument, choose (Skin::studio));
        menu.addSubMenu ("Skin", skins);
    }

    if (addSettingsMenuItems)
        addSettingsMenuItems (menu);

    menu.addItem ("Load Default preset",
                  [safe]
                  {
                      if (safe != nullptr)
                          safe->processor.presetManager.loadDefault();
                  });
    return menu;
}

juce::String HeaderBar::settingsHelpText()
{
    juce::StringArray topics { "interface size" };

    if (! forcedSkin().has_value())
        topics.add ("skin");

    if (addSettingsMenuItems)
    {
        juce::PopupMenu productItems;
        addSettingsMenuItems (productItems);

        for (juce::PopupMenu::MenuItemIterator it (productItems); it.next();)
            if (const auto& item = it.getItem(); ! item.isSeparator && ! item.isSectionHeader && item.text.isNotEmpty())
                topics.add (item.text.toLowerCase());
    }

    topics.add ("default preset");
    const auto last = topics.strings.getLast();
    topics.remove (topics.size() - 1);
    return "Settings: " + topics.joinIntoString (", ") + " and " + last;
}

void HeaderBar::showSettingsMenu()
{
    buildSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
}

//==============================================================================
juce::TextEditor* HeaderBar::getPromptField() const
{
    auto* namePrompt = asNamePrompt (prompt.get());
    return namePrompt != nullptr ? &namePrompt->getField() : nullptr;
}

void HeaderBar::showTextPrompt (const juce::String& title, const juce::String& initialText, const juce::String& okText,
                                std::function<void (const juce::String&)> onOk)
{
    auto* top = getTopLevelComponent();

    if (top == nullptr || top == this)
        return;

    // Whatever holds the keyboard focus in the editor lets it go first, as on any focus loss: a knob's value box
    // closes without taking its half-typed value, and neither it nor the browser's search keeps the keys meant
    // for the name.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && top->isParentOf (focused))
        focused->giveAwayKeyboardFocus();

    // A name the prompt would refuse ("Default", "Init") is never offered: the field starts empty and says what to
    // type.
    const auto offered = nameProblem (initialText).isEmpty() ? initialText : juce::String();
    auto owned = std::make_unique<NamePrompt> (title, offered, "Type a name for the preset");
    auto* field = &owned->getField();
    prompt = std::move (owned);
    auto& window = *prompt;
    window.addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    showInside (*top, window);
    centreAtInterfaceScale (window, *top, *this);

    // Only a window on the screen can take the keyboard focus (an editor being built or tested off screen is not).
    const auto canTakeFocus = window.isShowing();

    if (field != nullptr)
    {
        // The alert window's buttons come first in its focus order; whenever the window itself is handed the focus
        // (a host window regaining it, the modal manager bringing the prompt to the front) it goes to the field.
        field->setExplicitFocusOrder (1);
        selectAllWithCaretAtEnd (*field);

        if (canTakeFocus)
            field->grabKeyboardFocus();
    }

    waitForPromptAnswer (window, canTakeFocus, std::move (onOk));
}

void HeaderBar::waitForPromptAnswer (juce::AlertWindow& window, bool takeFocus,
                                     std::function<void (const juce::String&)> onOk)
{
    juce::Component::SafePointer<HeaderBar> safe (this);
    juce::Component::SafePointer<juce::AlertWindow> own (&window);

    // The completion may arrive after this prompt was replaced by another: it acts on its own window only.
    window.enterModalState (takeFocus,
                            juce::ModalCallbackFunction::create (
                                [safe, own, onOk = std::move (onOk)] (int result)
                                {
                                    if (safe == nullptr || own == nullptr || safe->prompt.get() != own.getComponent())
                                        return;

                                    auto* namePrompt = asNamePrompt (own.getComponent());
                                    const auto text = namePrompt != nullptr ? namePrompt->getField().getText().trim()
                                                                            : juce::String();

                                    // Confirming an empty field names nothing: the prompt stays, waiting for a name.
                                    if (result == 1 && text.isEmpty())
                                    {
                                        safe->waitForPromptAnswer (*own, own->isShowing(), onOk);
                                        return;
                                    }

                                    juce::MessageManager::callAsync (
                                        [safe, own]
                                        {
                                            if (safe != nullptr && own != nullptr && safe->prompt.get() == own.getComponent())
                                                safe->prompt.reset();
                                        });

                                    if (result == 1 && text.isNotEmpty() && onOk)
                                        onOk (text);
                                }),
                            false);
}

void HeaderBar::showSaveDialog()
{
    juce::Component::SafePointer<HeaderBar> safe (this);
    showTextPrompt ("Save preset", processor.presetManager.getCurrentName(), "Save",
                    [safe] (const juce::String& name)
                    {
                        if (safe != nullptr)
                            safe->saveUserPreset (name);
                    });
}

void HeaderBar::saveUserPreset (const juce::String& name)
{
    if (const auto problem = nameProblem (name); problem.isNotEmpty())
    {
        showFailure ("Save preset", problem);
        return;
    }

    // Another user preset of that name holds settings of its own: it is only replaced when the user says so.
    if (const auto other = processor.presetManager.otherPresetReplacedBySaving (name); other.isNotEmpty())
    {
        juce::Component::SafePointer<HeaderBar> safe (this);
        showAlert ("Save preset", "A preset named " + other + " exists. Replace it?",
                   juce::MessageBoxIconType::QuestionIcon, "Replace", "Cancel",
                   [safe, name] (int result)
                   {
                       // After the question's window has gone, so a failure notice does not replace it mid-answer.
                       if (result == 1)
                           juce::MessageManager::callAsync (
                               [safe, name]
                               {
                                   if (safe != nullptr)
                                       safe->writeUserPreset (name);
                               });
                   });
        return;
    }

    writeUserPreset (name);
}

void HeaderBar::writeUserPreset (const juce::String& name)
{
    using Result = PresetManager::SaveResult;
    auto& presets = processor.presetManager;
    const auto result = presets.saveUserPresetWithResult (name, {});

    if (result == Result::saved)
        return;

    // The folder is named, so the user knows where to look and what to fix.
    const auto folder = presets.getUserPresetFolder().getFullPathName();
    const auto why = [&]() -> juce::String
    {
        switch (result)
        {
            case Result::noUsableName:
                return nameProblem (name);
            case Result::noUserFolders:
                return "This account has no home folder to keep user presets in.";
            case Result::folderNotCreated:
                return "The presets folder " + folder + " could not be created: check that its parent folder can be "
                       "written.";
            case Result::writeFailed:
            case Result::saved:
                break;
        }

        return "Its file could not be written in the presets folder " + folder
               + ": check that the folder can be written and the disk has room.";
    };

    showFailure ("Save preset", "The preset \"" + name + "\" could not be saved. " + why());
}

void HeaderBar::showRenameDialog (int entryIndex)
{
    juce::Component::SafePointer<HeaderBar> safe (this);
    showTextPrompt ("Rename preset", processor.presetManager.getCurrentName(), "Rename",
                    [safe, entryIndex] (const juce::String& name)
                    {
                        if (safe != nullptr)
                            safe->renameUserPreset (entryIndex, name);
                    });
}

void HeaderBar::renameUserPreset (int entryIndex, const juce::String& name)
{
    using Result = PresetManager::RenameResult;
    const auto fileName = PresetManager::legalPresetName (name);

    switch (processor.presetManager.renameUserPresetWithResult (entryIndex, name))
    {
        case Result::renamed:
            break;

        case Result::renamedWithoutFavourite:
            showFailure ("Rename preset", "The preset was renamed to \"" + fileName
                                              + "\", but its favourite star stayed with the old name: the favourites "
                                                "file could not be changed.");
            break;

        case Result::nameTaken:
            showFailure ("Rename preset", "A preset named \"" + fileName + "\" already exists.");
            break;

        case Result::notAUserPreset:
            showFailure ("Rename preset", "The preset is no longer in the list, so it could not be renamed.");
            break;

        case Result::noUsableName:
            showFailure ("Rename preset", nameProblem (name));
            break;

        case Result::moveFailed:
            showFailure ("Rename preset", "The preset could not be renamed to \"" + fileName
                                              + "\": its file could not be moved. Check that the presets folder can "
                                                "be written.");
            break;
    }
}

void HeaderBar::showFailure (const juce::String& title, const juce::String& message)
{
    showAlert (title, message, juce::MessageBoxIconType::WarningIcon, "OK", {}, {});
}

void HeaderBar::showAlert (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                           const juce::String& okText, const juce::String& cancelText,
                           std::function<void (int)> onResult)
{
    auto* top = getTopLevelComponent();

    if (top == nullptr || top == this)
        return;

    // Owned by the bar, so it goes with the editor at the latest and never outlives the look-and-feel.
    notice = std::make_unique<juce::AlertWindow> (title, message, icon, nullptr);
    auto& window = *notice;

    if (cancelText.isEmpty())
    {
        window.addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey),
                          juce::KeyPress (juce::KeyPress::escapeKey));
    }
    else
    {
        window.addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton (cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    showInside (*top, window);
    centreAtInterfaceScale (window, *top, *this);

    juce::Component::SafePointer<HeaderBar> safe (this);
    juce::Component::SafePointer<juce::AlertWindow> own (&window);
    window.enterModalState (window.isShowing(),
                            juce::ModalCallbackFunction::create (
                                [safe, own, onResult = std::move (onResult)] (int result)
                                {
                                    if (safe == nullptr || own == nullptr || safe->notice.get() != own.getComponent())
                                        return;

                                    juce::MessageManager::callAsync (
                                        [safe, own]
                                        {
                                            if (safe != nullptr && own != nullptr && safe->notice.get() == own.getComponent())
                                                safe->notice.reset();
                                        });

                                    if (onResult)
                                        onResult (result);
                                }),
                            false);
}

//==============================================================================
void HeaderBar::showPresetBrowser (const juce::String& initialSearch)
{
    if (browser != nullptr)
    {
        browser.reset();
        return;
    }

    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    browser = std::make_unique<PresetBrowser> (processor, *presetField);

    juce::Component::SafePointer<HeaderBar> safe (this);
    juce::Component::SafePointer<PresetBrowser> own (browser.get());

    // Deleted one message later, and only if it is still the open browser: a panel closed by a second click on
    // the field and opened again must not be taken down by the first one's late request.
    browser->onClose = [safe, own]
    {
        juce::MessageManager::callAsync (
            [safe, own]
            {
                if (safe != nullptr && own != nullptr && safe->browser.get() == own.getComponent())
                    safe->browser.reset();
            });
    };
    browser->onSave = [safe]
    {
        if (safe != nullptr)
            safe->showSaveDialog();
    };
    browser->onRename = [safe] (int index)
    {
        if (safe != nullptr)
            safe->showRenameDialog (index);
    };
    browser->onFailure = [safe] (const juce::String& message)
    {
        if (safe != nullptr)
            safe->showFailure ("Presets", message);
    };

    parent->addAndMakeVisible (*browser);
    browser->setBounds (PresetBrowser::boundsInParent (parent->getWidth(), parent->getHeight(), getBounds(),
                                                       presetGroupBounds()));
    browser->toFront (false);

    if (initialSearch.isNotEmpty())
        browser->getSearchBox().setText (initialSearch, true);

    // Off screen (an editor painted into an image) there is no window to take the focus.
    if (browser->isShowing())
        browser->getSearchBox().grabKeyboardFocus();
}
} // namespace corvel

#pragma once

#include "framework/presets/PresetManager.h"
#include "framework/processor/CorvelProcessor.h"
#include "framework/ui/controls/CheckedPasteTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace corvel
{
/** The panel that drops down under the header's preset group: a search box, the grouped preset list with a
    favourite star on every row, and five keys (Default, Init, Revert, Save, More).

    It only shows what the preset manager lists and calls the manager; the header owns it and deletes it through a
    posted message when `onClose` asks, so it is never deleted inside one of its own callbacks. Message thread only.
*/
class PresetBrowser final : public juce::Component,
                            public juce::ChangeListener,
                            public juce::ListBoxModel
{
public:
    /** The single-line search field; the navigation keys go to the browser, whatever the modifiers. */
    class SearchBox final : public CheckedPasteTextEditor
    {
    public:
        std::function<void (int)> onMove;
        std::function<void()> onEnter;
        std::function<void()> onEscape;

        bool keyPressed (const juce::KeyPress& key) override;
    };

    /** One of the five keys under the list. `enabled` is the key's own flag: a disabled key is drawn greyed and
        ignores clicks but still shows its help line. */
    class Key final : public juce::Component
    {
    public:
        Key (const juce::String& keyLabel, const juce::String& helpText);

        std::function<void()> onClick;
        juce::String label;
        bool hover = false;
        bool enabled = true;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
    };

    PresetBrowser (CorvelProcessor& processor, juce::Component& anchor);

    /** Where the panel opens in its parent: at most 400 px wide, centred under the header's preset group and kept
        8 px inside the parent, overlapping the header's lower 4 px, between 220 and 430 px high (it may reach
        below a short parent). `presetGroup` is in the header's coordinates. */
    static juce::Rectangle<int> boundsInParent (int parentWidth, int parentHeight, juce::Rectangle<int> header,
                                                juce::Rectangle<int> presetGroup);
    ~PresetBrowser() override;

    std::function<void()> onClose;
    std::function<void()> onSave;
    std::function<void (int)> onRename;

    /** A preset file operation failed; the owner tells the user. Without it the failure is shown in an alert. */
    std::function<void (const juce::String&)> onFailure;

    /** The refresh: rebuilds the rows from the manager's list for the current search text. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Moves the selection over the preset rows only, stopping at the first and the last; never loads. */
    void moveSelection (int delta);

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;
    juce::String getNameForRow (int row) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    // Read by the header and the tests.
    int getSelectedEntry() const noexcept { return selected; }
    int getHoverEntry() const noexcept { return hoverEntry; }
    bool isActionsMenuOpen() const noexcept { return actionsMenuOpen; }
    const std::vector<PresetManager::ListRow>& getRows() const noexcept { return rows; }

    /** The line shown above the keys when the last scan left files out of the list (their names cannot name a
        preset), and where it is drawn; empty when the list holds every file. */
    const juce::String& getListingNotice() const noexcept { return listingNotice; }
    juce::Rectangle<int> getListingNoticeArea() const noexcept { return noticeArea; }
    SearchBox& getSearchBox() noexcept { return *searchBox; }
    juce::ListBox& getList() noexcept { return list; }
    Key& getDefaultKey() noexcept { return *defaultKey; }
    Key& getInitKey() noexcept { return *initKey; }
    Key& getRevertKey() noexcept { return *revertKey; }
    Key& getSaveKey() noexcept { return *saveKey; }
    Key& getMoreKey() noexcept { return *moreKey; }

    /** The items of the "More..." menu for the loaded preset, as shown (result ids 1 to 6). */
    juce::PopupMenu buildActionsMenu() const;

    /** Carries out a result of the actions menu for the entry that was loaded when it opened. */
    void performAction (int result, int entryIndex);

private:
    PresetManager& manager() const noexcept { return processor.presetManager; }
    int rowOfEntry (int entryIndex) const;
    bool isSearching() const;
    void showActionsMenu();
    void close();
    void showSelectedRow();
    void updateRevertKey();
    void updateListingNotice();
    void toggleFavouriteOf (int entry);
    bool loadIfStillThere (int entry);
    void reportFailure (const juce::String& message);
    bool isBlockedByModalInOwnWindow() const;

    CorvelProcessor& processor;
    juce::Component& anchor;
    std::vector<PresetManager::ListRow> rows;
    int selected = -1;
    int hoverEntry = -1;
    bool actionsMenuOpen = false;
    std::unique_ptr<SearchBox> searchBox;
    juce::ListBox list;
    std::unique_ptr<Key> defaultKey, initKey, revertKey, saveKey, moreKey;
    juce::String listingNotice;
    juce::Rectangle<int> noticeArea;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace corvel

#pragma once

// Reading a popup menu's items as the user sees them, and drawing a menu (and one of its
// submenus beside it) through the editor's look and feel for screenshots.

#include "editor/look/EqLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace menutest
{
    /** One row of a menu: "-" for a separator, "#TEXT" for a section header, ">TEXT" for
        a submenu, else the item's text; with its id and flags. */
    struct Row
    {
        juce::String text;
        int id = 0;
        bool enabled = true, ticked = false;
        const juce::PopupMenu* subMenu = nullptr;
    };

    inline std::vector<Row> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<Row> rows;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            Row r;
            if (item.isSeparator)
                r.text = "-";
            else if (item.isSectionHeader)
                r.text = "#" + item.text;
            else if (item.subMenu != nullptr)
                r.text = ">" + item.text;
            else
                r.text = item.text;
            r.id = item.itemID;
            r.enabled = item.isEnabled;
            r.ticked = item.isTicked;
            r.subMenu = item.subMenu.get();
            rows.push_back (r);
        }
        return rows;
    }

    inline juce::StringArray textsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (const auto& r : rowsOf (menu))
            texts.add (r.text);
        return texts;
    }

    inline const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
    {
        for (const auto& r : rowsOf (menu))
            if (r.subMenu != nullptr && r.text == ">" + name)
                return r.subMenu;
        return nullptr;
    }

    /** Every item id of the menu and its submenus, in menu order. */
    inline std::vector<int> allIds (const juce::PopupMenu& menu)
    {
        std::vector<int> ids;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back (it.getItem().itemID);
        return ids;
    }

    /** The centres (y) of the menu's rows as drawColumn lays them out, and its height. */
    inline std::vector<int> rowCentres (EqLookAndFeel& lf, const juce::PopupMenu& menu, int* heightOut = nullptr)
    {
        const int border = lf.getPopupMenuBorderSize();
        std::vector<int> centres;
        int y = border;
        for (const auto& r : rowsOf (menu))
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSize (r.text.trimCharactersAtStart ("#>"), r.text == "-", 22, w, h);
            centres.push_back (y + h / 2);
            y += h;
        }
        if (heightOut != nullptr)
            *heightOut = y + border;
        return centres;
    }

    /** Draws one menu column at the origin: its background, then (after afterBackground,
        which lets a test move the drawing clock past the menu's entrance) every row as
        the popup window lays them out. */
    inline void drawColumn (juce::Graphics& g, EqLookAndFeel& lf, const juce::PopupMenu& menu, int width,
                            int highlightedRow, const std::function<void()>& afterBackground)
    {
        const int border = lf.getPopupMenuBorderSize();
        int height = 0;
        const auto centres = rowCentres (lf, menu, &height);
        lf.drawPopupMenuBackground (g, width, height);
        if (afterBackground)
            afterBackground();
        int y = border, i = 0;
        for (const auto& r : rowsOf (menu))
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSize (r.text.trimCharactersAtStart ("#>"), r.text == "-", 22, w, h);
            const juce::Rectangle<int> area (border, y, width - 2 * border, h);
            if (r.text.startsWith ("#"))
                lf.drawPopupMenuSectionHeader (g, area, r.text.substring (1));
            else
                lf.drawPopupMenuItem (g, area, r.text == "-", r.enabled, i == highlightedRow, r.ticked, r.subMenu != nullptr,
                                      r.text.trimCharactersAtStart (">"), {}, nullptr, nullptr);
            y += h;
            ++i;
        }
    }
}

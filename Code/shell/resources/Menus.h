#pragma once
// The main menu (menu 143): popups and entries with their command ids and texts. A text's
// part after the tab is the key shown beside the entry.
#include <functional>
#include <span>

class QMenuBar;
class QWidget;

struct MenuEntry {
    unsigned short id;
    const char* text;
};

struct MenuPopup {
    const char* title;
    std::span<const MenuEntry> entries;
};

std::span<const MenuPopup> MainMenu();

// Builds the menu bar; each entry's action carries its id (QAction::data) and runs `onCommand`.
QMenuBar* BuildMainMenuBar(QWidget* parent, std::function<void(int)> onCommand);

#pragma once

class QMenu;

// The two "Windows" menus of the main window (main menu and tray menu) are
// rebuilt from OpenForms each time they open (aboutToShow). The first entry
// is the placeholder; it is added when the menu has none yet. Windows whose
// tag is not 0 are left out, and each entry remembers its index in
// OpenForms, so an entry shown before the list shrank may name no window.
void fillWindowsMenu(QMenu *menu);

// Brings the window at index of OpenForms to the front; nothing when the
// index is no longer below the list's count.
void bringOpenFormToFront(int index);

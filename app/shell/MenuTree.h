#pragma once
// The main window's menu tree: every item in window order with its caption, parent,
// shortcut and state at start.

#include <QList>
#include <QString>

struct MenuItemDef {
  QString name;     // objectName; a control array element is name_index ("mnuSekce_0")
  QString caption;  // "-" for a separator
  QString parent;   // empty: the menu bar
  QString key;      // shortcut in QKeySequence's portable form ("Ctrl+N"), or empty
  bool hidden = false;
  bool disabled = false;
};

// The items in window order; a parent always comes before its items.
const QList<MenuItemDef>& menuTree();

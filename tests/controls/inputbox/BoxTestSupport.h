#pragma once
// A recording host and helpers for the input box core tests.

#include <QString>
#include <QStringList>

#include "controls/inputbox/FTextBoxCore.h"

namespace boxtest {

struct RecordingHost : tamb::FTextBoxHost {
  QStringList events;  // "beep", "tab", "shifttab", "error N", "msg TEXT | TITLE", "changed", "validate", "list"
  bool cancelValidate = false;
  int replaceErrorCode = 0;  // the Error handler changes the code to this when not 0
  QString clipboard;
  QList<tamb::FTextBoxCore*> members;

  void onError(int& code, QString& msg) override {
    events << QStringLiteral("error %1").arg(code);
    if (replaceErrorCode) code = replaceErrorCode;
  }
  void onValidateEx(bool& cancel) override {
    events << QStringLiteral("validate");
    cancel = cancelValidate;
  }
  void onValueChanged() override { events << QStringLiteral("changed"); }
  void onListChanged() override { events << QStringLiteral("list"); }
  void onArrowAction(int arrow) override { events << QStringLiteral("arrow %1").arg(arrow); }
  void showMessage(const QString& text, const QString& title) override {
    events << QStringLiteral("msg ") + text + QStringLiteral(" | ") + title;
  }
  void warningBeep() override { events << QStringLiteral("beep"); }
  void sendTab() override { events << QStringLiteral("tab"); }
  void sendShiftTab() override { events << QStringLiteral("shifttab"); }
  void showList() override { events << QStringLiteral("showlist"); }
  QString clipboardText() override { return clipboard; }
  void setClipboardText(const QString& t) override { clipboard = t; }
  QList<tamb::FTextBoxCore*> groupMembers() override { return members; }
  // The list window: each showing takes the next queued choice (-1 when none is left).
  QList<int> choices;
  QStringList newItems;  // what ListNewItem handlers return, one per call
  int runListWindow(int currentRow) override {
    events << QStringLiteral("shown %1").arg(currentRow);
    return choices.isEmpty() ? -1 : choices.takeFirst();
  }
  void onListNewItem(QString& item) override {
    events << QStringLiteral("newitem ") + item;
    item = newItems.isEmpty() ? QString() : newItems.takeFirst();
  }
  void onListSel() override { events << QStringLiteral("sel"); }

  int count(const QString& e) const { return static_cast<int>(events.count(e)); }
};

// Feeds a key script: plain characters are typed; {Del} {Back} {Left} {Right} {Home} {End}
// {S-Left} {S-Right} {Shift} {C-Y} {C-X} {C-V} {Enter} {Up} {Down} {Ins} {PgDn} are keys.
void type(tamb::FTextBoxCore& box, const QString& script);

}  // namespace boxtest

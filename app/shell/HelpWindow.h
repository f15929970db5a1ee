#pragma once
// The help: our own help pages (HTML) shown in a help window of the program, opened at a
// topic. A topic is the help context number of a window; the page marks it with the anchor
// "ctx" followed by the number. There is at most one help window; a second request reuses it.

#include <QPointer>
#include <QWidget>

class QTextBrowser;

// Help context numbers of the windows.
enum HelpContext : int {
  kHelpDeviceList = 1,
  kHelpDeviceCard = 2,
  kHelpMaintenance = 3,
  kHelpDocuments = 4,
  kHelpNotePad = 5,
  kHelpInspectionReports = 6,
  kHelpCodeLists = 7,
  kHelpOrders = 8,
  kHelpRecordSelection = 9,
};

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the help file at the topic (0: its beginning). False when the file does not
  // exist; nothing is shown then.
  static bool showTopic(const QString& helpFile, int context);
  // The open help window, or nullptr.
  static HelpWindow* current();

  // The page and anchor shown.
  QUrl source() const;

 private:
  HelpWindow();
  QTextBrowser* m_browser;
  static QPointer<HelpWindow> s_current;
};

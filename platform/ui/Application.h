#pragma once
// The program's application object: no error raised in an event handler, a slot or a timer
// leaves the event loop. Such an error is logged (izorv.ui), the user is told in a message box,
// and the program goes on with its next event.

#include <QApplication>
#include <QString>

namespace ui {

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The message shown for an error that left a handler (also used by the log line's reader).
  static QString unhandledErrorText(const QString& description);

  // Loads Qt's own Czech texts (standard buttons, file dialogs) from Qt's translation folder;
  // false when they are not installed, and the standard texts stay English.
  static bool installQtTranslations();
};

}  // namespace ui

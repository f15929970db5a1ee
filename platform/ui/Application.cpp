/*
 * Keeps exceptions from leaving event delivery: notify wraps QApplication::notify and turns a
 * runtime error, a standard exception or anything else into a Czech description. report logs that
 * description with the event type and receiver, then shows it in a critical message box. A static
 * flag keeps an error raised while that box is open from opening another. The file also installs
 * Qt's own Czech translations.
 */
#include "platform/ui/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "platform/ui/MsgBox.h"
#include "platform/ui/UiLog.h"
#include "platform/vbrt/RuntimeError.h"

namespace ui {

namespace {

// Gives the class name, followed by the quoted object name when there is one, as in QPushButton
// "ok".
QString describeReceiver(QObject* receiver) {
  if (!receiver) return QStringLiteral("(none)");
  const QString name = receiver->objectName();
  return QString::fromLatin1(receiver->metaObject()->className()) +
         (name.isEmpty() ? QString() : QStringLiteral(" \"") + name + QLatin1Char('"'));
}

// An error while the message about another is being shown is only logged.
bool s_reporting = false;

void report(const QString& description, QObject* receiver, QEvent* event) {
  qCCritical(lcUi).noquote() << "an error left the handler of event" << (event ? int(event->type()) : -1) << "of"
                             << describeReceiver(receiver) << ":" << description;
  if (s_reporting) return;
  s_reporting = true;
  try {
    MsgBox(Application::unhandledErrorText(description), vbOKOnly + vbCritical);
  } catch (const std::exception& e) {
    qCCritical(lcUi).noquote() << "the error could not be shown:" << vb::describe(e);
  } catch (...) {
    qCCritical(lcUi) << "the error could not be shown";
  }
  // Reached whether MsgBox returned or threw, because both catch clauses swallow the exception, so
  // the flag never stays set.
  s_reporting = false;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const vb::RuntimeError& e) {
    // For example: "Chyba 53: " followed by the error's description.
    report(QStringLiteral("Chyba %1: %2").arg(e.number()).arg(e.description()), receiver, event);
  } catch (const std::exception& e) {
    report(vb::describe(e), receiver, event);
  } catch (...) {
    report(QStringLiteral("neznámá chyba"), receiver, event);
  }
  // Reached only after an exception; false tells Qt that the event was not handled.
  return false;
}

QString Application::unhandledErrorText(const QString& description) {
  return QStringLiteral("Při zpracování akce došlo k chybě, akce nebyla dokončena.\r\n") + description;
}

bool Application::installQtTranslations() {
  // Parented to the application object, so a loaded translator lives until the program ends; on
  // failure it is deleted at once.
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    qCWarning(lcUi) << "Qt's Czech translations were not found in"
                    << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace ui

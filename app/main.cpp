#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tamb"));
  QApplication::setApplicationName(QStringLiteral("iZorv"));
  QMainWindow w;
  w.setObjectName(QStringLiteral("frmMdiRiruda"));
  w.setWindowTitle(QStringLiteral("Zorv [ Všechny záznamy ]"));
  w.setCentralWidget(new QMdiArea(&w));
  w.resize(1024, 700);
  w.show();
  return app.exec();
}

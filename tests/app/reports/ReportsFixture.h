#pragma once
// A data file with two devices (one with every lookup, one with none), their documents,
// maintenance records, accessories and participants, and the capture of the report that
// a command shows: its laid-out pages and the same as a PDF read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/reports/ReportRun.h"
#include "app/reports/frmReport.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/platform/report/PdfSupport.h"

namespace reportstest {

// The device list as the report commands read it: a current row and a selection.
class FakeList : public izorv::IReportList {
 public:
  long rows = 1;
  QHash<QString, vb::Variant> current;
  SqlCondition where;
  long Rows() const override { return rows; }
  vb::Variant Field(const QString& name) const override { return current.value(name.toLower()); }
  SqlCondition cWhere() const override { return where; }
};

class ReportsData : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    const char* const sql[] = {
        "INSERT INTO S_Sekce(Id,Nazev) VALUES (1,'Interna'),(2,'')",
        "INSERT INTO C_Organ(Id,Nazev,Adr1,Adr2,Adr3) VALUES (12,'Medika s.r.o.','Lékařská 5','110 00 Praha 1','CZ'),"
        "(13,'Dodavatel a.s.','Skladová 1','602 00 Brno',NULL)",
        "INSERT INTO C_Prac(Id,Jmeno) VALUES (4,'Jana Nováková')",
        "INSERT INTO C_Iu(Id,Org,Nazev) VALUES (21,'S10','Interní oddělení')",
        "INSERT INTO C_SOrgan(Id,Nazev,Adr1,KodSap) VALUES (5,'Servis Plus','Opravná 3','A1'),(6,'Biomedika','Nová "
        "1','B2')",
        "INSERT INTO C_SKontakty(Id,ID_SOrgan,Jmeno,Kontakt,Poznamka) VALUES (6,5,'Petr Malý','777 123 456','ranní')",
        "INSERT INTO C_Servisy(Kod,Nazev) VALUES ('PR','Prohlídka'),('OP','Oprava')",
        "INSERT INTO C_ZemePuv(Kod,Nazev) VALUES (7,'Německo')",
        "INSERT INTO C_Premist(Kod,Nazev) VALUES (2,'Pojízdný')",
        "INSERT INTO C_Org(Org,Nazev) VALUES ('S10','Chirurgie'),('S20','Interna')",
        "INSERT INTO "
        "Zarizeni(Id,Sekce,Nazev,Typ,Kateg,Skupina,InvCis,VC,DPorizeni,DZarazeni,Vyrobce,Dodavatel,OdpOs,Iu,"
        "ServisOrg,ServisKon,Zeme,Premist,Org,SkupOrg,Zaruka,CenaCelkem,PC,TypUdrzby,DUdrzby,Uzivatel,Poznamka) VALUES "
        "(1,1,'Monitor vitálních funkcí','MX-500','B','IIa','INV-001','SN123','2019-06-30','2019-07-02',12,13,4,'21',5,"
        "6,7,2,'S10','G1',24,120000,100000,'PR','2026-05-01','ARO','Na stojanu')",
        "INSERT INTO Zarizeni(Id,Sekce,Nazev,Vyrobce,Dodavatel,ServisOrg,Zeme,Org) VALUES "
        "(2,1,'Lůžko',999,NULL,77,NULL,'S99')",
        "INSERT INTO Dokumenty(Id,Id_z,Nazev,Umisteni,Poznamka) VALUES (1,1,'Záruční list','Šanon 2',NULL),"
        "(2,1,'Certifikát','Šanon 1','CE'),(3,1,'Návod','Sklad',NULL)",
        "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Provedl,Protokol,Cena,Poznamka) VALUES "
        "(1,1,'PR','2025-03-01','Servis Plus','P-1',1500.5,'bez závad'),"
        "(2,1,'XX','2024-01-15','Technik','P-0',2000,NULL),"
        "(3,1,'PR','2025-09-01','Servis Plus','P-2',0,NULL)",
    };
    for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
    db::DbGateway::Connections().clear();
    db::DbGateway::Connections().Add(m_path);
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("jan"));
  }
  void TearDown() override {
    oPristupy.reset();
    db::DbGateway::Connections().clear();
    nSekce = 0;
    DataFileCopy::TearDown();
  }

  // The list's current row: the device's row as the list holds it.
  void selectDevice(long id) {
    list.current.clear();
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("SELECT * FROM Zarizeni WHERE Id = ?"),
                                                             {vb::Variant(int32_t(id))});
    ASSERT_FALSE(rs->isEOF());
    for (int i = 0; i < rs->fieldCount(); ++i)
      list.current.insert(rs->fieldInfo(i).name.toLower(), rs->field(i).Value());
  }

  // Runs action; the report window it shows is read and closed. The pages as laid out.
  report::Document capture(const std::function<void()>& action) {
    report::Document doc;
    int shown = 0;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<izorv::frmReport*>(QApplication::activeModalWidget());
      if (!w) return;
      ++shown;
      doc = w->CRViewer1()->document();
      w->accept();
    });
    action();
    EXPECT_EQ(shown, 1) << "one report window";
    return doc;
  }

  // The document as a PDF; its path.
  QString pdf(const report::Document& doc, const QString& name) {
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    QString error;
    EXPECT_TRUE(report::writePdfFile(doc, path, &error)) << error.toStdString();
    if (!qEnvironmentVariableIsEmpty("IZORV_REPORT_PDFS"))
      QFile::copy(path, QDir(qEnvironmentVariable("IZORV_REPORT_PDFS")).filePath(name + QStringLiteral(".pdf")));
    return path;
  }

  // The words of a page as laid out, in reading order.
  static QStringList texts(const report::Document& doc, int page) {
    QStringList out;
    if (page < doc.pages.size())
      for (const auto& it : doc.pages[page].items)
        if (it.kind == report::PlacedItem::Text) out << it.text;
    return out;
  }

  FakeList list;
};

}  // namespace reportstest

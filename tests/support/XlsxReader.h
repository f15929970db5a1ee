#pragma once
// A spreadsheet read back by an independent reader (python3-openpyxl): each cell's value
// and type, the number formats, column widths, bold headings, the zoom and the title.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace xlsxtest {

inline QJsonObject readXlsx(const QString& path) {
  static const char* script = R"PY(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
out = {"title": wb.properties.title, "sheet": ws.title, "zoom": ws.sheet_view.zoomScale, "rows": [], "widths": {}}
for letter, dim in ws.column_dimensions.items():
    if dim.width is not None and dim.customWidth:
        for i in range(dim.min, dim.max + 1):
            out["widths"][openpyxl.utils.get_column_letter(i)] = dim.width
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            t, v = "date", v.strftime("%Y-%m-%d")
        elif isinstance(v, bool):
            t = "bool"
        elif isinstance(v, (int, float)):
            t = "number"
        elif v is None:
            t = "none"
        else:
            t = "text"
        cells.append({"ref": c.coordinate, "value": v, "type": t, "format": c.number_format, "bold": bool(c.font and c.font.b)})
    out["rows"].append(cells)
print(json.dumps(out))
)PY";
  QProcess p;
  // The system's interpreter, which the Debian package python3-openpyxl serves.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                           : QStringLiteral("python3");
  p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The cell of that reference ("B2") in a read-back sheet.
inline QJsonObject cellOf(const QJsonObject& sheet, const QString& ref) {
  for (const auto& row : sheet.value(QStringLiteral("rows")).toArray())
    for (const auto& c : row.toArray())
      if (c.toObject().value(QStringLiteral("ref")).toString() == ref) return c.toObject();
  return {};
}

inline int rowCount(const QJsonObject& sheet) { return int(sheet.value(QStringLiteral("rows")).toArray().size()); }

}  // namespace xlsxtest

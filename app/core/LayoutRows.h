#pragma once
// User layout rows (table S_Sirky): each user's grid column widths and window placements,
// kept in the shared data file so that they follow the user to any workstation.
//
// Rows of a grid: GridId = the grid's EditId, Sloupec = the column's position from 0,
// Sirka = its PixelWidth. Rows of a window: GridId = the window's name cut to 15 characters,
// Sloupec 0 width, 1 height, 2 left, 3 top, in twips. Each save writes its rows in one
// transaction; values and names enter the statements only as bound values. Errors of the
// data file reach the caller as run-time errors (vb::RuntimeError).
//
// The forms without a connection work on the gateway's main connection with the login of
// CurrentUserName.

#include <QString>

class QWidget;

namespace db {
class DbConnection;
}

namespace izorv {

// What the layout rows use of a grid: its EditId and the PixelWidth of each column by its
// position from 0. The grid control implements it.
class GridColumnWidths {
 public:
  virtual ~GridColumnWidths() = default;
  virtual QString EditId() const = 0;
  virtual int ColumnCount() const = 0;
  virtual long ColumnPixelWidth(int index) const = 0;
  virtual void SetColumnPixelWidth(int index, long width) = 0;
};

// Widths applied by LoadColumnWidths are kept within these limits (Null counts as 0).
inline constexpr long kMinColumnWidth = 5;
inline constexpr long kMaxColumnWidth = 9000;

// Stores the width of every column and deletes the rows of positions the grid no longer has.
void SaveColumnWidths(db::DbConnection& conn, const QString& login, const GridColumnWidths& grid);
void SaveColumnWidths(const GridColumnWidths& grid);

// Gives the k-th stored row (in Sloupec order) to column k, as far as the grid has columns;
// columns without a row keep their widths. True when at least one width was applied (the
// caller then switches the grid's automatic widths off).
bool LoadColumnWidths(db::DbConnection& conn, const QString& login, GridColumnWidths& grid);
bool LoadColumnWidths(GridColumnWidths& grid);

// The GridId of a window's rows: its objectName cut to 15 characters.
QString FormPosId(const QWidget& form);

// Stores the window's normal placement (outer left and top, inner width and height, in
// twips), also when it is closed minimised, maximised or full screen.
void SaveFormPos(db::DbConnection& conn, const QString& login, const QWidget& form);
void SaveFormPos(const QWidget& form);

// Restores the stored placement of a window in its normal state (a minimised, maximised or
// full-screen window keeps its own). The window is made no larger than the available area
// of its screen and placed so that it lies on it, title bar included. Rows of other
// positions than 0..3 are deleted. Without rows (or with an empty value) the window keeps its
// designed placement.
void LoadFormPos(db::DbConnection& conn, const QString& login, QWidget& form);
void LoadFormPos(QWidget& form);

}  // namespace izorv

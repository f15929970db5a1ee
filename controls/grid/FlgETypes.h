#pragma once
// Enumerations and small types published with the grid control (values are fixed: hosts
// and stored settings use the numbers).

#include <cstdint>

namespace tamb {

enum InputType : int { itNothing = 0, itArray = 1, itResultset = 2 };
enum BorderStyle : int { EditBorderNone = 0, EditBorderSingle = 1 };
enum TypUpdate : int { usNone = 0, usUpdate = 1, usAdd = 2, usDelete = 3 };
enum FlgEColumnMode : int { cmEditable = 0, cmReadOnly = 1, cmFixed = 3 };
enum flgEBorders : int { flgEFlat = 0, flgERaised = 1, flgESunken = 2, flgEEtched = 3, flgEBump = 6 };
enum flgECursorSkipMode : int { smNextWCol = 0, smNextCol = 1, smNoSkip = 2 };
enum FlgEditType : int { etAlfanum = 65, etNum = 78, etDate = 68, etBool = 66, etPicture = 1, etEnum = 2 };
enum FlgEColDataType : int { dtAlfanum = 65, dtNum = 78, dtDate = 68, dtBool = 66, dtVariant = 1 };
enum DataAccesType : int { itDisable = 1, itROnly = 2, itRW = 3 };
enum flgEColAlignment : int { caDefault = 0, caLeft = 1, caRight = 7, caCenter = 4 };

// A cell rectangle in twips.
struct CellRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};
// The same four values, for the withdrawn CursorScrPos.
using Rect = CellRect;

// Error numbers the grid raises to its host (with the sources and texts of the tables).
inline constexpr long kGridError = 10000;                                  // misuse, bad value
inline constexpr long kGridUnknownType = 10001;                            // a field type the grid cannot show
inline constexpr long kGridNothingToShow = 10002;                          // Refresh without fields or columns
inline constexpr long kGridNotRecordset = 10003;                           // an operation that needs a recordset
inline constexpr long kGridVariantType = 1000;                             // a value of no column data type
inline constexpr long kGridFieldMissing = static_cast<long>(0x80042710u);  // SetFlgColumns

}  // namespace tamb

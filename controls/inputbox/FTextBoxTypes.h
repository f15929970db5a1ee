#pragma once
// Enumerations, the yes/no format record and the stored property set of the input box.
// Enumerations keep their published numeric values: hosts, the grid and saved settings use them.

#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace tamb {

enum InpType : int { itAlfaNum = 65, itNum = 78, itDate = 68, itBool = 66 };
enum EntAction : int { eaDefault = 0, eaTab = 1, eaClearRest = 2 };
enum ArrAction : int { aaNoneTab = 0, aaLeftRightTab = 1, aaUpDownTab = 2, aaAllTab = 3 };
enum DisplMode : int { dmChangeable = 0, dmLandable = 1, dmVisible = 2, dmInvisible = 3, dmCrossline = 4 };
enum AlfaNumTrimConst : int { atLeftRight = 0, atLeft = 1, atRight = 2, atNone = 3 };
enum ControlLengthConst : int { clNone = 0, clIntegerPart = 1, clDecimalPart = 2, clBoth = 3 };
enum AlignConst : int { vbLeftJustify = 1, vbCenter = 2, vbRightJustify = 3 };
enum SpecialEffectConst : int {
  fmSpecialEffectFlat = 0,
  fmSpecialEffectRaised = 1,
  fmSpecialEffectSunken = 2,
  fmSpecialEffectEtchel = 3,
  fmSpecialEffectBump = 6
};

// OLE colours: a value with the top bit set names a system colour.
inline constexpr uint32_t kColorWindowBackground = 0x80000005u;
inline constexpr uint32_t kColorWindowText = 0x80000008u;
inline constexpr uint32_t kColorFocus = 0xFAE881u;  // light blue (red 129, green 232, blue 250)
inline constexpr uint32_t kColorGrey = 0xE0E0E0u;

// A yes/no format: the texts shown for yes and no and the storage letter (B, N or A).
struct BoolFormat {
  QString cTrue;
  QString cFalse;
  QChar byStore;
};

// The 43 stored properties of a box, with the values a box gets when its settings are loaded
// without a key (the defaults every box starts with at run time).
struct FTextBoxProperties {
  QString ListNewItemText;
  bool ListAddNewItem = false;
  bool CheckValues = true;
  bool Nullable = false;
  bool InsMode = false;
  bool VisibleByLbl = false;
  bool ListCheckValue = true;
  int Alignment = vbLeftJustify;
  int InputType = itAlfaNum;
  int EnterAction = eaTab;
  int ArrowAction = aaUpDownTab;
  bool AutoTab = false;
  int MaxLength = 0;
  int ControlLength = clDecimalPart;
  bool SetList = false;
  QString SQLList;
  QString SQLConnect;
  QString ListFormatString;
  int Group = 0;
  bool EnableEmpty = true;
  int SpecialEffect = fmSpecialEffectSunken;
  int MatchCol = -1;
  QString HideCol;
  int ValueCol = 0;
  int TextCol = 0;
  bool Crrr = true;
  int AlfaNumTrim = atLeftRight;
  int RefreshInt = 0;
  bool SelectText = true;
  QString FormatDesOddel;
  QString FormatTisOddel;
  QString FormatDatOddel;
  QString Font;      // font description (QFont::toString form); empty: the default font
  QString ListFont;  // likewise
  uint32_t BackColor = kColorWindowBackground;
  uint32_t OriBC = kColorWindowBackground;
  uint32_t ListBackColor = kColorWindowBackground;
  uint32_t ForeColor = kColorWindowText;
  uint32_t ListForeColor = kColorWindowText;
  QString Label;
  bool Messages = true;
  int DisplayMode = dmChangeable;
  QString FormatStr;

  // What a box placed anew starts with (it differs from the loaded defaults in EnableEmpty
  // and VisibleByLbl).
  static FTextBoxProperties newBox();

  // Reads the keys present in a stored set; an absent key gives the default above.
  static FTextBoxProperties load(const QVariantMap& bag);
  // Writes every key whose value differs from its default.
  QVariantMap save() const;
  // The names of the 43 keys, in reading order.
  static const QStringList& keys();
};

}  // namespace tamb

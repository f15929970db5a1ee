#pragma once
// The access-rights model: the rights object `Pristupy` holds one `Pristup` per right (33
// fixed rights of the program's functions, then one per register section) and answers
// whether the logged-in user may use a function and how far.
//
// Levels are never cached: every question reads the user's stored level from table
// `Pristupy` on the gateway's main connection, so that an administrator's change applies
// at the next check. Levels: 0 none; for a right of maximum 1, 1 "Povoleno"; for a right of
// maximum 2, 1 "Prohlížení" (view) and 2 "Změny" (change).

#include "platform/vbrt/Variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace izorv {

class Pristupy;

// One right.
class Pristup {
 public:
  // The rights object that holds the item (not owned); nullptr for a free item.
  Pristupy* Parent() const { return m_parent; }
  // The highest level, 1 or 2.
  uint8_t MaxValue() const { return m_maxValue; }
  // The remote-access class 0..3 (see Pristupy::IsROnly).
  uint8_t InternetEdit() const { return m_internetEdit; }
  // The caption of the rights editor.
  QString Name() const { return m_name; }
  // The value stored in Pristupy.Klic.
  QString Key() const { return m_key; }

  // The user's level, read now: the stored level cut to MaxValue (Null counts as 0); no
  // row gives MaxValue, except for the right "Admin", where it gives 0. Any failure of the
  // read, and an item without a parent, gives 0.
  uint8_t Value() const;

  // Used by the rights object when it builds its items.
  void setParent(Pristupy* parent) { m_parent = parent; }
  void setMaxValue(uint8_t value) { m_maxValue = value; }
  void setInternetEdit(uint8_t value) { m_internetEdit = value; }
  void setName(const QString& name) { m_name = name; }
  void setKey(const QString& key) { m_key = key; }

  // The captions of the levels 0..maxValue ("Zakázáno", "Povoleno" for maximum 1;
  // "Zakázáno", "Prohlížení", "Změny" for maximum 2).
  static QStringList LevelCaptions(int maxValue);

 private:
  Pristupy* m_parent = nullptr;
  uint8_t m_maxValue = 0;
  uint8_t m_internetEdit = 0;
  QString m_name;
  QString m_key;
};

// The rights object of the logged-in user.
class Pristupy {
 public:
  // Indices of the fixed rights, as callers name them.
  enum Right : int {
    Admin = 0,
    NovaKarta = 1,
    KartaEvid = 2,
    KartaPlan = 3,
    KartaZapis = 4,
    ProhlKartu = 5,
    ZrusKartu = 6,
    ZaznUdrzby = 7,
    Dokumenty = 8,
    PoznBlok = 9,
    ExportExc = 10,
    CisOrg = 11,
    CisKont = 12,
    CisSOrg = 13,
    CisSOddel = 14,
    CisSKont = 15,
    CisTrZar = 16,
    CisZemP = 17,
    CisKodPre = 18,
    SesPreh = 19,
    SesEvid = 20,
    SesUdrz = 21,
    SesNakl = 22,
    SesZapis = 23,
    PriNahled = 24,
    NastPrehl = 25,
    HZmeny = 26,
    DefObjedn = 27,
    CisServisu = 28,
    CisZariz = 29,
    CisTech = 30,
    Revize = 31,
    SesRevize = 32,
  };
  static constexpr int FixedRightCount = 33;

  // Builds the fixed rights and loads the section rights from S_Sekce (LoadSekce; its
  // gateway errors reach the caller).
  Pristupy();
  ~Pristupy();
  Pristupy(const Pristupy&) = delete;
  Pristupy& operator=(const Pristupy&) = delete;

  // The fixed right of that index (0..32). Any other index raises error 5.
  Pristup& Item(int index) const;
  // Fixed and section rights.
  int Count() const { return int(m_items.size()); }
  // Every item in collection order: the fixed rights in the editor's order, then the
  // section rights in ascending identifier.
  QList<Pristup*> NewEnum() const;

  // The login whose levels are read (set once at login).
  QString Login() const { return m_login; }
  void setLogin(const QString& login) { m_login = login; }

  // True when the user's "Admin" level is not 0, or while no row of any user gives "Admin"
  // a level other than 0 (then everybody counts as administrator). A failed read: False.
  bool Administrator() const;

  // True when the user's level of the right is not 0. Otherwise the system beep, the
  // message "K funkci nemáte přiděleno přístupové právo." (warning icon, OK, title
  // "Řízení přístupu") and False.
  bool IsEnable(int index) const;

  // Whether the function opens read-only. In remote access (lInternet) by the right's
  // class: 0 always; 2 (parts of a device card) unless the device recordId is checked out
  // to this user (Zarizeni.Zamek equals Login); 3 (inspection reports) unless the report
  // recordId is checked out to this user or its Id is 0; a record that is not given or not
  // found counts as read-only. recordId is the Id of the record the asking window works
  // on. Class 1, and every class outside remote access: Value < MaxValue. Gateway errors
  // of the Zamek query reach the caller.
  bool IsROnly(int index, const vb::Variant& recordId = vb::Variant()) const;

  // Whether the user holds the right at its highest level; in remote access a right of
  // class 0 never is.
  bool IsFull(int index) const;

  // Rebuilds the section rights from S_Sekce: key "Sekce" + Id, caption "Záznamy v sekci "
  // + Id (+ " - " + Nazev when the name is not blank), maximum 1, class 0. Gateway errors
  // reach the caller and leave the former section rights in place.
  void LoadSekce();

  // Whether the user may see the records of that section. A section the object has not
  // loaded yet (added by another user since) is looked up again; when S_Sekce still does
  // not know it, its stored level decides (no row: allowed). Never raises.
  bool SekceEnable(int sectionId);

  // The section right of that identifier, nullptr when it is not loaded.
  Pristup* SekceItem(int sectionId) const;

  // The message and title of a refused IsEnable.
  static QString RefusalMessage();
  static QString RefusalTitle();

 private:
  Pristup& add(const QString& collectionKey, const QString& key, const QString& name, uint8_t maxValue,
               uint8_t internetEdit);
  Pristup* find(const QString& collectionKey) const;
  bool checkedOut(const QString& sql, const vb::Variant& recordId, bool idZeroWritable) const;

  std::vector<std::unique_ptr<Pristup>> m_items;  // collection order
  QHash<QString, Pristup*> m_byKey;               // collection keys, case-folded
  QString m_login;
};

}  // namespace izorv

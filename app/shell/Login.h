#pragma once
// The login on the main window's first activation: the user is the operating-system
// account (CurrentUserName); there is no password of the program's own.
//
// Claiming the session is one write transaction: the administrator bootstrap (while no
// registered user is administrator the user who logs in becomes one), the refusal of an
// unregistered user, the liveness test of an earlier session of the same user (its rows
// cleaned up when it is dead), the session table held open, the login row and the login
// count. So two first users cannot both become administrators, two logins of one user
// cannot both pass, and a refused or failed login writes nothing.

#include <QString>

class frmMdiRiruda;

namespace db {
class DbConnection;
}

namespace izorv {
class Pristupy;
}

namespace izorv::shell {

struct SessionClaim {
  enum Result {
    Claimed,         // the session runs: rsLog holds the session table
    NotRegistered,   // the user is not in Uzivatele (nothing written)
    AlreadyRunning,  // a living session of the same user holds its table (nothing written)
    NameTooLong,     // the login is wider than Uzivatele.Uzivatel (nothing written)
  };
  Result result = Claimed;
  bool madeAdministrator = false;   // the bootstrap made the user administrator
  bool cleanedDeadSession = false;  // rows of a dead earlier session were removed
};

// Whether login may use the register on conn: while some registered user is
// administrator only a registered user may; while none is, the login becomes the first
// administrator at its claim.
enum class Admission { Registered, FirstAdministrator, Refused };
Admission AdmitLogin(db::DbConnection& conn, const QString& login);

// Claims the session of login on conn (see above). Errors of the data file roll everything
// back and raise; rsLog stays empty then.
SessionClaim ClaimSession(db::DbConnection& conn, const QString& login);
// The widest login the users' table holds (the width of Uzivatele.Uzivatel).
int LoginWidth();

// The section the user works in: the remembered one when it still exists and is open to
// the user; otherwise all records (0) when every section is open to the user, else the
// lowest-numbered open section, else kNoSection (no section is open: an empty register).
int ChooseSection(db::DbConnection& conn, const QString& login, int remembered);
// True when some existing section is denied to the user (then "all records" is closed too).
bool AnySectionDenied(db::DbConnection& conn, const QString& login);

enum class LoginResult {
  LoggedIn,  // the session runs, the section menu is built and the device list opened
  Ended,     // the user was refused or the login failed (told); the program must end
};

// The whole login of the first activation: the rights object, the claim, the section,
// the caption, the section menu and the device list.
LoginResult LoginUser(frmMdiRiruda& w);

}  // namespace izorv::shell

#pragma once
// Small helpers shared by the maintenance windows: the main connection, the login, field
// values as text and identifiers as bound values.
#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/vbrt/Variant.h"

#include <optional>

namespace tamb {
class FlgEdit;
}

namespace izorv::servicing::util {

inline db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }
inline QString login() { return oPristupy ? oPristupy->Login() : CurrentUserName(); }
inline bool blank(const vb::Variant& v) { return v.isNull() || v.isEmpty(); }
inline QString textOf(const vb::Variant& v) { return blank(v) ? QString() : v.toString(); }
inline vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }

// The user's stored column widths of a grid (automatic widths when there are none), and
// storing them; a failure is logged and changes nothing.
void loadWidths(tamb::FlgEdit& g);
void saveWidths(tamb::FlgEdit& g);

// The identifier of a row just added to a grid, from the number series `key`. Without the
// series the user is told ("Chybí definice číselné řady '…'", the caption as title) and the
// grid drops the row again: no value.
std::optional<long> NewRowNumber(tamb::FlgEdit& grid, const QString& key, const QString& caption);

}  // namespace izorv::servicing::util

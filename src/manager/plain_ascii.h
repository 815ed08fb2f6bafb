#pragma once
// The manager shows plain ASCII only, also where a text comes from elsewhere (the platform, the
// database or HTTP layer, a path): Turkish letters become their plain forms (ç c, ğ g, ı i, İ I,
// ö o, ş s, ü u), other letters lose their marks, and anything without an ASCII form shows as '?'.

#include <QString>

namespace korvel::manager {

QString PlainAscii(const QString& AText);

}  // namespace korvel::manager

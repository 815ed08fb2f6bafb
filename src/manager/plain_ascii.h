#pragma once
// The manager's texts are plain ASCII, also the error texts it takes from the lower layers (the
// platform, the database or HTTP layer), which speak Turkish with its letters: Turkish letters
// become their plain forms (ç c, ğ g, ı i, İ I, ö o, ş s, ü u), other letters lose their marks, and
// anything without an ASCII form shows as '?'. Data is never passed through it: a path or a text a
// server sent is shown as it is, or it would name a folder that does not exist.

#include <QString>

namespace korvel::manager {

QString PlainAscii(const QString& AText);

}  // namespace korvel::manager

#pragma once
// Texts of the main window that belong together: the title of its boxes and the manual buttons,
// which only tell the user that the service does that work.

#include <QString>

#include <array>

namespace korvel::manager {

inline const QString KBoxTitle = QStringLiteral("KorvelServer Manager");

struct TManualAction {
  const char* Button;  // object name
  const char* Notice;  // the notice box; after it is closed, the log line
  const char* LogLine;
};

inline constexpr std::array<TManualAction, 5> KManualActions{{
    {"BtnUrunlerAl",
     "Urunler merkezden alinacak.\r\nBu islem servis tarafindan yapilir.\r\nServisin calisiyor oldugundan emin olun.",
     "Manuel sync: Urunler merkezden al"},
    {"BtnUrunlerGonder", "Urunler merkeze gonderilecek.\r\nBu islem servis tarafindan yapilir.",
     "Manuel sync: Urunler merkeze gonder"},
    {"BtnSatislarAl", "Satislar merkezden alinacak.\r\nBu islem servis tarafindan yapilir.",
     "Manuel sync: Satislar merkezden al"},
    {"BtnSatislarGonder", "Satislar merkeze gonderilecek.\r\nBu islem servis tarafindan yapilir.",
     "Manuel sync: Satislar merkeze gonder"},
    {"BtnBackupNow", "Manuel yedekleme icin servisi calistirin ve log dosyasini kontrol edin.",
     "Manuel yedekleme istendi"},
}};

}  // namespace korvel::manager

#pragma once
// KorvelServis /verify and /repair as a program, on either system: three products on both
// servers, one renamed at the branch and one deleted at Merkez, and what each run must end with.

#include "support/test_servers.h"

namespace korvel::test {

inline void PrepareDifferingProducts() {
  for (TTestServer* Server : {&LocalServer(), &MerkezServer()}) {
    Server->ResetSchema();
    Server->Exec(
        "INSERT INTO urunler (id, barkod, urun_adi, olusturma_zamani, guncelleme_tarihi) VALUES "
        "(1, 'a', 'elma', '2026-01-01', '2026-01-01'), (2, 'b', 'armut', '2026-01-01', '2026-01-01'), "
        "(3, 'c', 'ayva', '2026-01-01', '2026-01-01')");
  }
  LocalServer().Exec("UPDATE urunler SET urun_adi = 'ELMA' WHERE id = 1");
  MerkezServer().Exec("DELETE FROM urunler WHERE id = 3");
}

// Products from Merkez: the repair brings Merkez's name back; the row only at the branch stays.
struct TCheckCase {
  const char* Switch;
  int ExitCode;
  const char* Logged;
};
inline constexpr TCheckCase KCheckCases[] = {
    {"/verify", 1, "urunler: yalnız Local'de 1, yalnız Merkez'de 0, farklı 1"},
    {"-REPAIR", 1, "onarıldı: 1 satır Merkez'den Local'e, 0 satır Local'den Merkez'e kopyalandı"},
    {"/Verify", 1, "urunler: yalnız Local'de 1, yalnız Merkez'de 0, farklı 0"},
};

}  // namespace korvel::test

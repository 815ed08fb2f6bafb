// What the manager makes of texts from elsewhere before it shows them.
#include "manager/plain_ascii.h"

#include <gtest/gtest.h>

namespace korvel::manager {
namespace {

TEST(PlainAscii, TurkishLettersBecomeTheirPlainFormsAndNothingElseStaysNonAscii) {
  const struct {
    const char* Text;
    const char* Shown;
  } Cases[] = {
      {"KorvelServer zaman aşımına uğradı", "KorvelServer zaman asimina ugradi"},
      {"systemctl çıkış kodu 5", "systemctl cikis kodu 5"},
      {"ÇĞİIÖŞÜ çğıiöşü", "CGIIOSU cgiiosu"},
      {"Geçersiz port: 68843 (1 ile 65535 arasında olmalı)", "Gecersiz port: 68843 (1 ile 65535 arasinda olmali)"},
      {"café naïve …", "cafe naive ..."},
      {"€ 5 → 🙂", "? 5 ? ?"},
      {"satır 1\nsatır 2\t\"x\"", "satir 1\nsatir 2\t\"x\""},
      {"", ""},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(PlainAscii(QString::fromUtf8(Case.Text)).toStdString(), Case.Shown) << Case.Text;
}

}  // namespace
}  // namespace korvel::manager

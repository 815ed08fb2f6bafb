#include "service/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvel {

namespace {

bool EqualsIgnoringCase(std::string_view ALeft, std::string_view ARight) {
  const auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; };
  return ALeft.size() == ARight.size() &&
         std::equal(ALeft.begin(), ALeft.end(), ARight.begin(), [&](char L, char R) { return Lower(L) == Lower(R); });
}

// The argument without its switch prefix, or nothing when it has none.
std::string_view SwitchName(std::string_view AArg) {
  if (AArg.starts_with("--")) return AArg.substr(2);
  if (AArg.starts_with('-') || AArg.starts_with('/')) return AArg.substr(1);
  return {};
}

bool HasSwitch(const std::vector<std::string>& AArgs, std::string_view AName) {
  return std::any_of(AArgs.begin(), AArgs.end(), [&](const std::string& Arg) {
    const std::string_view Name = SwitchName(Arg);
    return !Name.empty() && EqualsIgnoringCase(Name, AName);
  });
}

}  // namespace

TProgramRole ParseCommandLine(const std::vector<std::string>& AArgs) {
  struct TSwitch {
    std::string_view Name;
    TProgramRole Role;
  };
  static constexpr std::array<TSwitch, 9> KSwitches{{
      {"install", TProgramRole::prInstall},
      {"uninstall", TProgramRole::prUninstall},
      {"start", TProgramRole::prStart},
      {"stop", TProgramRole::prStop},
      {"service", TProgramRole::prService},
      {"verify", TProgramRole::prVerify},
      {"repair", TProgramRole::prRepair},
      {"help", TProgramRole::prHelp},
      {"h", TProgramRole::prHelp},
  }};
  for (const TSwitch& Switch : KSwitches)
    if (HasSwitch(AArgs, Switch.Name)) return Switch.Role;
  return TProgramRole::prPanel;
}

std::string UsageText() {
  return "KorvelServis - Veritabani Senkronizasyon Servisi\n"
         "\n"
         "Kullanim: KorvelServis [/install | /uninstall | /start | /stop | /service | /verify | /repair]\n"
         "  /install    servisi kaydeder (acilista otomatik baslar)\n"
         "  /uninstall  servisi durdurur ve kaydini siler\n"
         "  /start      servisi baslatir\n"
         "  /stop       servisi durdurur\n"
         "  /service    servis olarak calisir (Ctrl-C ile durur)\n"
         "  /verify     Local ve Merkez tablolarini karsilastirir; cikis kodu 0: ayni,\n"
         "              1: fark var, 2: karsilastirilamadi\n"
         "  /repair     karsilastirir ve farkli satirlari tablonun yonunde kopyalar;\n"
         "              yalniz bir tarafta olan satirlari yalnizca bildirir\n"
         "Anahtarlar \"-\", \"--\" veya \"/\" ile yazilabilir; buyuk/kucuk harf fark etmez.\n"
         "Anahtarsiz calistirma kontrol panelini acar.\n";
}

}  // namespace korvel

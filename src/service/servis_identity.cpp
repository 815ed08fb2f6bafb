#include "service/servis_identity.h"

#include "platform/app_dir.h"

namespace korvel {

TServiceIdentity KorvelServisIdentity() {
  TServiceIdentity Identity;
  Identity.Name = "KorvelServis";
  Identity.DisplayName = "KorvelServis Sync";
  Identity.Description = "Veritabani Senkronizasyon Servisi";
  const std::string Executable = ExecutablePath();
  Identity.InstallCommand = {Executable, "/install"};
  Identity.UninstallCommand = {Executable, "/uninstall"};
  return Identity;
}

}  // namespace korvel

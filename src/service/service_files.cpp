#include "service/service_files.h"

#include "config/config_manager.h"
#include "platform/service_account.h"
#include "platform/utf8_path.h"
#include "service/servis_identity.h"

#include <filesystem>
#include <system_error>

namespace korvel {

std::vector<std::string> GrantServiceFiles(const std::string& AServiceName, const TServiceFiles& AFiles) {
  const std::pair<const std::string*, TServiceAccess> Grants[] = {
      {&AFiles.ConfigPath, TServiceAccess::saRead},
      {&AFiles.StatePath, TServiceAccess::saModify},
      {&AFiles.LogFolder, TServiceAccess::saModify},
      {&AFiles.BackupFolder, TServiceAccess::saModify},
  };
  std::vector<std::string> Problems;
  for (const auto& [Path, Access] : Grants) {
    std::error_code Ec;
    if (Path->empty() || !std::filesystem::exists(PathFromUtf8(*Path), Ec)) continue;  // made later by its user
    try {
      GrantServiceAccount(AServiceName, *Path, Access);
    } catch (const std::exception& E) {
      Problems.push_back(*Path + ": " + E.what());
    }
  }
  return Problems;
}

TServiceChangeResult GrantInstallationFiles(const std::string& AAppDir) {
  const std::string Service = KorvelServisIdentity().Name;
  // A service that runs as the owner of its folder (Linux) has its files already.
  if (ServiceAccountName(Service).empty()) return {TServiceChangeOutcome::coDone, {}};
  TServiceFiles Files;
  try {
    TConfigManager Settings(KServisVariant, AAppDir);
    Settings.LoadConfig();  // writes the defaults when there are none yet
    std::error_code Ec;
    if (!std::filesystem::exists(PathFromUtf8(Settings.StatePath()), Ec)) Settings.SaveState();
    Files = {Settings.ConfigPath(), Settings.StatePath(), AAppDir + "logs", Settings.Config().Backup.Klasor};
    std::filesystem::create_directories(PathFromUtf8(Files.LogFolder));
    if (!Files.BackupFolder.empty()) std::filesystem::create_directories(PathFromUtf8(Files.BackupFolder));
  } catch (const std::exception& E) {
    return {TServiceChangeOutcome::coFailed, E.what()};
  }
  const std::vector<std::string> Problems = GrantServiceFiles(Service, Files);
  if (Problems.empty()) return {TServiceChangeOutcome::coDone, {}};
  std::string Message = "servis hesabına izin verilemedi: ";
  for (std::size_t I = 0; I < Problems.size(); ++I) Message += (I ? "; " : "") + Problems[I];
  return {TServiceChangeOutcome::coFailed, Message};
}

}  // namespace korvel

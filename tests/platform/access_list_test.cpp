// Which places only administrators can change, decided on access lists as Windows writes them.

#include "platform/access_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvel {
namespace {

constexpr const char* KTrustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// A default drive root: Authenticated Users may create folders in it (and get "Modify" on what they
// create below it).
constexpr const char* KDriveRoot =
    "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
    "G:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
    "D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;AU)"
    "(A;OICIIO;SDGXGWGR;;;AU)S:(ML;OINPIO;NW;;;HI)";
// "Program Files", and a folder and a program an installer put there.
constexpr const char* KProgramFiles =
    "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
    "G:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
    "D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
    "(A;CIIO;GA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)(A;;0x1301bf;;;SY)"
    "(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)"
    "(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)";
constexpr const char* KInstalledFolder =
    "O:BAG:SYD:AI(A;ID;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)(A;ID;0x1301bf;;;SY)"
    "(A;OICIIOID;GA;;;SY)(A;ID;0x1301bf;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)";
constexpr const char* KInstalledProgram =
    "O:BAG:SYD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)(A;ID;0x1200a9;;;AC)";
// A folder a user created in the drive root: the user owns it, Authenticated Users may change it.
constexpr const char* KUserCreated =
    "O:S-1-5-21-1004336348-1177238915-682003330-1001G:S-1-5-21-1004336348-1177238915-682003330-513"
    "D:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;OICIID;0x1200a9;;;BU)"
    "(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)";
// The same folder made by an administrator (an installer's /D=C:\Korvel): owned by Administrators,
// but it inherits "Modify" for Authenticated Users from the root.
constexpr const char* KInheritedModify =
    "O:BAG:S-1-5-21-1004336348-1177238915-682003330-513"
    "D:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;OICIID;0x1200a9;;;BU)"
    "(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)";
// What the installer gives its own folder: protected, Users read and run.
constexpr const char* KInstallerSet = "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// The account the program runs as in the cases that name it.
constexpr const char* KServiceAccount = "S-1-5-80-1-2-3-4-5";

struct TPlaceCase {
  const char* Name;
  const char* Sddl;
  TPlaceRole Role;
  const char* Problem;  // nullptr: only administrators (or the running account) can change it
  const char* RunningAccount = "";
};

class AdminOnlyPlace : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(AdminOnlyPlace, DecidesOnOwnerAndGrantedRights) {
  const TPlaceCase& Case = GetParam();
  const std::optional<std::string> Problem = AdminOnlyProblem(ParseSddl(Case.Sddl), Case.Role, Case.RunningAccount);
  if (Case.Problem == nullptr)
    EXPECT_FALSE(Problem.has_value()) << *Problem;
  else
    EXPECT_EQ(Problem.value_or("(none)"), Case.Problem);
}

constexpr TPlaceRole KProgram = TPlaceRole::prProgram, KFolder = TPlaceRole::prProgramFolder,
                     KAncestor = TPlaceRole::prAncestor;

INSTANTIATE_TEST_SUITE_P(
    Cases, AdminOnlyPlace,
    ::testing::Values(
        // Creating folders in the root changes none that exist; a program straight in it would share
        // its folder with whatever users put there.
        TPlaceCase{"DriveRootAbove", KDriveRoot, KAncestor, nullptr},
        TPlaceCase{"DriveRootAsProgramFolder", KDriveRoot, KFolder, "S-1-5-11 değiştirebilir"},
        TPlaceCase{"ProgramFilesAbove", KProgramFiles, KAncestor, nullptr},
        TPlaceCase{"ProgramFilesAsProgramFolder", KProgramFiles, KFolder, nullptr},
        TPlaceCase{"InstalledFolder", KInstalledFolder, KFolder, nullptr},
        TPlaceCase{"InstalledProgram", KInstalledProgram, KProgram, nullptr},
        TPlaceCase{"InstallerSetFolder", KInstallerSet, KFolder, nullptr},
        TPlaceCase{"UserCreatedAbove", KUserCreated, KAncestor, "sahibi S-1-5-21-1004336348-1177238915-682003330-1001"},
        TPlaceCase{"UserCreatedProgram", KUserCreated, KProgram,
                   "sahibi S-1-5-21-1004336348-1177238915-682003330-1001"},
        TPlaceCase{"InheritedModifyAbove", KInheritedModify, KAncestor, "S-1-5-11 değiştirebilir"},
        TPlaceCase{"InheritedModifyAsProgramFolder", KInheritedModify, KFolder, "S-1-5-11 değiştirebilir"},
        TPlaceCase{"NoAccessList", "O:BAD:NO_ACCESS_CONTROL", KProgram, "erişim listesi yok, herkes değiştirebilir"},
        TPlaceCase{"NoAccessListAtAll", "O:SYG:SY", KAncestor, "erişim listesi yok, herkes değiştirebilir"},
        TPlaceCase{"NoOwnerGiven", "D:P(A;;FA;;;SY)", KProgram, "sahibi bilinmiyor"},
        // A denial takes nothing away from the decision; the grant beside it is only to read.
        TPlaceCase{"DenialsAndReading", "O:SYD:P(D;;FW;;;WD)(A;;FA;;;SY)(A;;FR;;;WD)", KProgram, nullptr},
        TPlaceCase{"EveryoneWritesTheProgram", "O:BAD:P(A;;FA;;;BA)(A;;GRGW;;;WD)", KProgram, "S-1-1-0 değiştirebilir"},
        TPlaceCase{"EveryoneWritesAFolderAbove", "O:BAD:P(A;;FA;;;BA)(A;;GRGW;;;WD)", KAncestor, nullptr},
        TPlaceCase{"UsersAddFilesBesideTheProgram", "O:BAD:P(A;;FA;;;BA)(A;;0x1200ab;;;BU)", KFolder,
                   "S-1-5-32-545 değiştirebilir"},
        TPlaceCase{"UsersDeleteInAFolderAbove", "O:BAD:P(A;;FA;;;BA)(A;;0x1200e9;;;BU)", KAncestor,
                   "S-1-5-32-545 değiştirebilir"},
        TPlaceCase{"UsersMayChangeTheList", "O:BAD:P(A;;FA;;;BA)(A;;RCWD;;;BU)", KAncestor,
                   "S-1-5-32-545 değiştirebilir"},
        TPlaceCase{"OwnerRightsGoToTheAdministrativeOwner", "O:BAD:P(A;;FA;;;OW)(A;;FR;;;BU)", KProgram, nullptr},
        TPlaceCase{"TrustedInstallerOwnsTheProgram",
                   "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:P(A;;FA;;;S-1-5-80-956008885-"
                   "3418522649-1831038044-1853292631-2271478464)(A;;0x1200a9;;;BU)",
                   KProgram, nullptr},
        // What the running account owns or may change gives nobody more than it has; anyone else is
        // still refused.
        TPlaceCase{"OwnedByTheRunningAccount", "O:S-1-5-80-1-2-3-4-5D:P(A;;FA;;;S-1-5-80-1-2-3-4-5)(A;;FR;;;BU)",
                   KFolder, nullptr, KServiceAccount},
        TPlaceCase{"OwnedByAnotherAccount", "O:S-1-5-80-1-2-3-4-5D:P(A;;FA;;;S-1-5-80-1-2-3-4-5)(A;;FR;;;BU)", KFolder,
                   "sahibi S-1-5-80-1-2-3-4-5", "S-1-5-80-9"},
        TPlaceCase{"TheRunningAccountOwnsButUsersWrite",
                   "O:S-1-5-80-1-2-3-4-5D:P(A;;FA;;;S-1-5-80-1-2-3-4-5)(A;;FW;;;BU)", KProgram,
                   "S-1-5-32-545 değiştirebilir", KServiceAccount},
        // A conditional entry nests parentheses in its last field.
        TPlaceCase{"ConditionalEntry", "O:BAD:P(A;;FA;;;BA)(XA;;FA;;;WD;(@User.Title==\"x\"))", KProgram,
                   "S-1-1-0 değiştirebilir"}),
    [](const ::testing::TestParamInfo<TPlaceCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(AccessListText, ReadsOwnerAliasesAndEntries) {
  const TAccessList List = ParseSddl(KProgramFiles);
  EXPECT_EQ(List.Owner, KTrustedInstaller);
  ASSERT_EQ(List.Entries.size(), 11u);
  EXPECT_EQ(List.Entries[1].Mask, 0x10000000u);
  EXPECT_TRUE(List.Entries[1].InheritOnly);
  EXPECT_EQ(List.Entries[6].Sid, "S-1-5-32-545");
  EXPECT_EQ(List.Entries[6].Mask, 0x1200a9u);
  EXPECT_FALSE(List.Entries[6].InheritOnly);
  EXPECT_EQ(ParseSddl("O:BAD:P(A;;FA;;;S-1-5-80-1-2)").Entries.at(0).Sid, "S-1-5-80-1-2");
}

TEST(AccessListText, RefusesWhatIsNoDescriptor) {
  for (const char* Text : {"hello", "O:BAD:P(A;;FA;;;BA", "O:BAD:P(A;;QQ;;;BA)", "O:BAD:P(A;;FA;;)", "O:"})
    EXPECT_THROW(ParseSddl(Text), std::invalid_argument) << Text;
}

}  // namespace
}  // namespace korvel

// The access list a settings file keeps when it is saved again on Windows, on its text form.
#include "platform/kept_access_list.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

constexpr const char* KUser = "S-1-5-21-1000-2000-3000-1001";
const std::string KPrivate = std::string("D:P(A;;FA;;;") + KUser + ")(A;;FA;;;SY)(A;;FA;;;BA)";

TEST(KeptAccessList, EveryoneLikeEntriesGoNamedAccountsAndDenialsStay) {
  struct TCase {
    const char* What;
    std::string Old;
    std::string Kept;  // after the private entries
  };
  const std::string Service = "S-1-5-80-3139157870-2983391045-3678747466-658725712-1809340420";
  const TCase Cases[] = {
      {"a folder's inherited list", "D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)",
       "(A;;FA;;;SY)(A;;FA;;;BA)"},
      {"everyone by alias and by SID",
       "D:(A;;FR;;;WD)(A;;FR;;;S-1-1-0)(A;;FR;;;AN)(A;;FR;;;IU)(A;;FR;;;NU)(A;;FR;;;BG)", ""},
      {"domain users and guests", "D:(A;;FR;;;DU)(A;;FR;;;S-1-5-21-1-2-3-513)(A;;FR;;;S-1-5-21-1-2-3-514)", ""},
      {"the service's own account, given read", "D:(A;;FR;;;" + Service + ")(A;;FR;;;BU)", "(A;;FR;;;" + Service + ")"},
      {"a user and a group the site named, inherited",
       "D:AI(A;OICIID;FR;;;S-1-5-21-1-2-3-1107)(A;ID;FR;;;S-1-5-21-1-2-3-1200)",
       "(A;OICI;FR;;;S-1-5-21-1-2-3-1107)(A;;FR;;;S-1-5-21-1-2-3-1200)"},
      {"a denial of everyone stays", "D:(D;;FW;;;WD)(A;;FR;;;WD)", "(D;;FW;;;WD)"},
      {"a conditional entry for everyone goes, one for a named account stays",
       "D:(XA;;FR;;;WD;(Member_of {SID(BA)}))(XA;;FR;;;S-1-5-21-1-2-3-1107;(Member_of {SID(BA)}))",
       "(XA;;FR;;;S-1-5-21-1-2-3-1107;(Member_of {SID(BA)}))"},
      {"no list at all lets everybody in: nothing kept", "D:NO_ACCESS_CONTROL", ""},
      {"an empty list", "D:P", ""},
      {"unreadable, or nothing read", "", ""},
      {"cut short", "D:(A;;FR;;;S-1-5-21-1-2-3-1107)(A;;FR;;;S-1-5-21", "(A;;FR;;;S-1-5-21-1-2-3-1107)"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(KeptPrivateAccessList(Case.Old, KUser), KPrivate + Case.Kept) << Case.What;
}

}  // namespace
}  // namespace korvel

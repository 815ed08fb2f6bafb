#include "sync/sent_sales.h"

#include "platform/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvel {
namespace {

TEST(SentSales, IdsAreKeptAsRunsAndFoundExactly) {
  struct TCase {
    const char* Name;
    std::vector<std::int64_t> Ids;  // in the order sent
    std::size_t Runs;
  } Cases[] = {
      {"one branch of four, stepped", {3, 7, 11, 15, 19, 23}, 1},
      {"a start value of its own", {500001, 500002, 500003, 500004}, 1},
      {"two runs with a gap", {1, 2, 3, 10, 11, 12}, 2},
      {"out of order and repeated", {9, 5, 7, 5, 1, 3}, 3},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    test::TTempDir Folder("korvel-gonderilen-");
    TSentSales Memory(Folder.Path() + "sync-sent-sales.json", "root@127.0.0.1:3306/merkez");
    EXPECT_FALSE(Memory.Load());
    for (const std::int64_t Id : Case.Ids) Memory.Add(Id);
    EXPECT_EQ(Memory.RunCount(), Case.Runs);
    Memory.Save();

    TSentSales Again(Folder.Path() + "sync-sent-sales.json", "root@127.0.0.1:3306/merkez");
    ASSERT_TRUE(Again.Load());
    const std::set<std::int64_t> Sent(Case.Ids.begin(), Case.Ids.end());
    for (const auto& [First, Last] : {std::pair<std::int64_t, std::int64_t>{0, 30}, {499995, 500010}})
      for (std::int64_t Id = First; Id <= Last; ++Id) EXPECT_EQ(Again.Contains(Id), Sent.contains(Id)) << Id;
    // Another Merkez database has none of them.
    TSentSales Other(Folder.Path() + "sync-sent-sales.json", "root@127.0.0.1:3306/baska");
    EXPECT_FALSE(Other.Load());
    EXPECT_FALSE(Other.Contains(Case.Ids.front()));
  }
}

TEST(SentSales, ADamagedFileIsReportedAndHoldsNothing) {
  test::TTempDir Folder("korvel-gonderilen-");
  const std::string Path = Folder.Path() + "sync-sent-sales.json";
  for (const char* Text : {"{\"merkez\": \"m\", \"satislar\": [[1, 0, 5]]}", "{\"merkez\": \"m\", \"satis", ""}) {
    SCOPED_TRACE(Text);
    WriteFileAtomically(Path, Text, 0644);
    TSentSales Memory(Path, "m");
    EXPECT_THROW(Memory.Load(), std::runtime_error);
    EXPECT_FALSE(Memory.Contains(1));
  }
}

}  // namespace
}  // namespace korvel

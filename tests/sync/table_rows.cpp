/*
 * Seeds and inspects the test tables urunler and satislar over a TDbConnection by building SQL
 * text. Rows come from the MariaDB sequence tables seq_A_to_B, one row per number, that number as
 * the id. String arguments are spliced into the statement as they are, so callers pass SQL
 * fragments, such as "NULL" for ASentState or "NOW() - INTERVAL 1 DAY" for ATarih. Content and
 * Checksum give comparable values, so the tests can tell whether Local and Merkez hold the same
 * rows.
 */
#include "sync/table_rows.h"

namespace korvel::test {

// Each id n gets barkod '869n', price n * 1.25 (4 gives 5.00), and a name with one quote and,
// under the default sql_mode, one backslash.
void AddUrunler(TDbConnection& ADb, int AFirst, int ALast, const std::string& AChanged) {
  ADb.Execute(
      "INSERT INTO urunler (id, barkod, urun_adi, fiyat, guncelleme_tarihi) SELECT seq, CONCAT('869', seq), "
      "CONCAT('Ürün ''', seq, '\\\\'), seq * 1.25, '" +
      AChanged + "' FROM seq_" + std::to_string(AFirst) + "_to_" + std::to_string(ALast));
}

void AddSatislar(TDbConnection& ADb, int AFirst, int ALast, const std::string& AChanged, const std::string& ASentState,
                 const std::string& ATarih) {
  // ATarih goes in three times, whole and through DATE and TIME, so the day, time and timestamp
  // columns agree.
  ADb.Execute(
      "INSERT INTO satislar (id, fis_no, urun_id, urun_adi, birim_fiyat, toplam_tutar, satis_gunu, "
      "satis_saati, tarih, sync_durumu, guncelleme_tarihi) SELECT seq, CONCAT('F-', seq), 1, 'Çay', 12.50, "
      "12.50, DATE(" +
      ATarih + "), TIME(" + ATarih + "), " + ATarih + ", " + ASentState + ", '" + AChanged + "' FROM seq_" +
      std::to_string(AFirst) + "_to_" + std::to_string(ALast));
}

// AFrom may carry a WHERE clause, such as "satislar WHERE sync_durumu = 1".
std::int64_t Count(TDbConnection& ADb, const std::string& AFrom) {
  return ADb.Open("SELECT COUNT(*) FROM " + AFrom, TResultMode::rmBuffered).AsInteger(0);
}

// Ids in ascending order joined by commas, such as "7,9,12".
std::string Ids(TDbConnection& ADb, const std::string& AFrom) {
  TDbResult Result = ADb.Open("SELECT GROUP_CONCAT(id ORDER BY id) FROM " + AFrom, TResultMode::rmBuffered);
  return Result.AsString(0);
}

std::string Checksum(TDbConnection& ADb, const std::string& ATable) {
  // The checksum is the second column of CHECKSUM TABLE's result.
  return ADb.Open("CHECKSUM TABLE " + ATable, TResultMode::rmBuffered).AsString(1);
}

// Rows are compared on every column except guncelleme_tarihi and sync_durumu, each wrapped in
// QUOTE, so different change times or sent states still count as alike.
std::string Content(TDbConnection& ADb, const std::string& ATable) {
  std::string Columns =
      ADb.Open(
             "SELECT GROUP_CONCAT(CONCAT('QUOTE(`', COLUMN_NAME, '`)') ORDER BY ORDINAL_POSITION) FROM "
             "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                 ATable + "' AND COLUMN_NAME NOT IN ('guncelleme_tarihi', 'sync_durumu')",
             TResultMode::rmBuffered)
          .AsString(0);
  // TIMESTAMP columns read in one zone, whatever the session's own: the same instant reads alike.
  ADb.Execute("SET @korvel_zone = @@session.time_zone, time_zone = '+00:00'");
  std::string Digest =
      ADb.Open("SELECT SHA2(GROUP_CONCAT(CONCAT_WS(',', " + Columns + ") ORDER BY id SEPARATOR ';'), 256) FROM " + ATable,
               TResultMode::rmBuffered)
          .AsString(0);
  // Puts the session's own time zone back.
  ADb.Execute("SET time_zone = @korvel_zone");
  return Digest;
}

}  // namespace korvel::test

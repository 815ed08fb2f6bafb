#include "support/sample_data.h"

#include "platform/date_time.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace korvel::test {

namespace {

constexpr int KRowsPerStatement = 1000;

const std::array<const char*, 10> KBrands = {"Anadolu", "Karadeniz", "Ege Bahçe", "Köy'den",
                                             "Yıldız",  "Güneş",     "Çınar",     "Öztürk",
                                             "Şahin",   "Doğa"};
struct TGoods {
  const char* Name;
  int Category;  // index into KCategories; below 2: sold by weight, with a use-by date
};
const std::array<TGoods, 24> KGoods = {{{"Çay", 1},
                                        {"Toz Şeker", 0},
                                        {"Beyaz Peynir", 1},
                                        {"Siyah Zeytin", 1},
                                        {"Tam Buğday Ekmeği", 0},
                                        {"Günlük Süt", 3},
                                        {"Süzme Yoğurt", 1},
                                        {"Burgu Makarna", 0},
                                        {"Baldo Pirinç", 0},
                                        {"Un", 0},
                                        {"Ayçiçek Yağı", 0},
                                        {"Türk Kahvesi", 3},
                                        {"Kakaolu Bisküvi", 4},
                                        {"Sütlü Çikolata", 4},
                                        {"Çamaşır Deterjanı", 2},
                                        {"Şampuan", 2},
                                        {"Domates Salçası", 0},
                                        {"Nohut", 0},
                                        {"Kırmızı Mercimek", 0},
                                        {"Pilavlık Bulgur", 0},
                                        {"Fıstıklı Lokum", 4},
                                        {"Tahin", 1},
                                        {"Üzüm Pekmezi", 1},
                                        {"Susamlı Simit", 4}}};
const std::array<const char*, 7> KSizes = {"500 gr", "1 kg", "250 gr", "1 lt", "5 lt", "10'lu",
                                           "2,5 kg"};
const std::array<const char*, 5> KCategories = {"Gıda", "Kahvaltılık", "Temizlik", "İçecek",
                                                "Atıştırmalık"};
const std::array<const char*, 5> KDescriptions = {
    "Günlük taze ürün", "Raf: C\\3 (soğuk zincir)", "Kampanya: \"2 al 1 öde\"",
    "İçindekiler: %100 doğal 🌿", "Tedarikçi notu: O'Neil & Co."};
const std::array<const char*, 3> KPayments = {"nakit", "kredi_karti", "yemek_karti"};
const std::array<const char*, 4> KCashiers = {"Ayşe Yılmaz", "Mehmet Öz", "Gülşen Çelik",
                                              "Ali Rıza D'Angelo"};
const std::array<const char*, 3> KNotes = {"Poşet istemedi", "Müşteri: \"fiş e-posta ile\"",
                                           "İade nedeni: ürün bozuk 😞"};

// Name and price follow from the key alone, so a sale repeats the data of its product.
const TGoods& GoodsOf(int AId) { return KGoods[(AId / KBrands.size()) % KGoods.size()]; }

std::string ProductName(int AId) {
  return fmt::format("{} {} {}", KBrands[AId % KBrands.size()], GoodsOf(AId).Name,
                     KSizes[(AId / (KBrands.size() * KGoods.size())) % KSizes.size()]);
}

long ProductPriceCents(int AId) { return (long(AId) * 7919) % 99900 + 100; }

std::string Money(long ACents) { return fmt::format("{}.{:02}", ACents / 100, ACents % 100); }

std::string HexBytes(std::mt19937& ARandom, std::string_view APrefix, int ACount) {
  std::string Hex = "X'";
  for (unsigned char Byte : APrefix) Hex += fmt::format("{:02X}", Byte);
  // 00, quote and backslash bytes are the ones a careless literal would break on.
  Hex += "00275C";
  for (int I = 0; I < ACount; ++I) Hex += fmt::format("{:02X}", ARandom() & 0xFF);
  return Hex + "'";
}

TDateTime ParseServerTime(const std::string& AText) {
  int Year = 0;
  unsigned Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  if (std::sscanf(AText.c_str(), "%d-%u-%u %u:%u:%u", &Year, &Month, &Day, &Hour, &Minute,
                  &Second) != 6)
    throw std::runtime_error("unexpected server time: " + AText);
  return MakeDateTime(Year, Month, Day, Hour, Minute, Second);
}

std::string Quoted(std::string_view AText) { return "'" + std::string(AText) + "'"; }

class TSampleWriter {
 public:
  TSampleWriter(TTestConnection& AConnection, std::uint32_t ASeed)
      : FConnection(AConnection), FRandom(ASeed) {}

  TDateTime Base;

  void Products(int AFirstId, int ACount) {
    const std::string Head =
        "INSERT INTO urunler (id, barkod, urun_adi, aciklama, kategori, kategori_id, birim, "
        "fiyat, alis_fiyati, kdv_orani, stok_miktari, aktif, son_kullanma_tarihi, indirim_saati, "
        "resim, olusturma_zamani, guncelleme_tarihi) VALUES ";
    Batches(ACount, Head, [&](int AIndex, std::string& AOut) {
      const int Id = AFirstId + AIndex;
      const long Price = ProductPriceCents(Id);
      // Every seventh product is not filed under a category yet.
      const std::size_t Category = Id % 7 == 0 ? KCategories.size() : GoodsOf(Id).Category;
      const bool Food = GoodsOf(Id).Category < 2;
      const TDateTime Changed = Base - std::chrono::seconds(Pick(0, 30 * 86400));
      AOut += fmt::format(
          "({}, '869{:010}', {}, {}, {}, {}, '{}', {}, {}, {}, {}, {}, {}, {}, {}, '{}', '{}')", Id,
          Id, Text(ProductName(Id)),
          Pick(0, 2) == 0 ? "NULL" : Text(KDescriptions[Pick(0, KDescriptions.size() - 1)]),
          Category < KCategories.size() ? Text(KCategories[Category]) : "NULL",
          Category < KCategories.size() ? std::to_string(Category + 1) : "NULL",
          Food ? "kg" : "adet", Money(Price),
          Pick(0, 4) == 0 ? "NULL" : fmt::format("{:.4f}", double(Price) * 0.007),
          std::array{1, 10, 20}[Pick(0, 2)],
          Pick(0, 9) == 0 ? "NULL" : fmt::format("{:.3f}", double(Pick(0, 500000)) / 1000.0),
          Pick(0, 9) == 0 ? 0 : 1,
          Food ? Quoted(FormatDateTime(Base + std::chrono::days(Pick(30, 400))).substr(0, 10))
               : "NULL",
          Pick(0, 4) == 0 ? "'18:30:00'" : "NULL",
          Pick(0, 19) == 0 ? HexBytes(FRandom, "\x89PNG", int(Pick(8, 40))) : "NULL",
          FormatDateTime(Changed - std::chrono::days(Pick(0, 365))), FormatDateTime(Changed));
    });
  }

  void Sales(long long AFirstId, int ACount, int AProductIds) {
    const std::string Head =
        "INSERT INTO satislar (id, fis_no, urun_id, urun_adi, miktar, birim_fiyat, indirim_orani, "
        "toplam_tutar, odeme_tipi, iade, kasiyer, musteri_notu, satis_gunu, satis_saati, tarih, "
        "fis_imzasi, sync_durumu, kayit_zamani, guncelleme_tarihi) VALUES ";
    Batches(ACount, Head, [&](int AIndex, std::string& AOut) {
      const long long Id = AFirstId + AIndex;
      const int ProductId = int(Pick(1, std::size_t(AProductIds)));
      const long Price = ProductPriceCents(ProductId);
      const long Grams = Pick(0, 3) == 0 ? long(Pick(100, 2500)) : long(Pick(1, 5)) * 1000;
      const int Discount = Pick(0, 5) == 0 ? int(Pick(5, 25)) : 0;
      const long Total = (Price * Grams / 1000) * (100 - Discount) / 100;
      // About a third within the last seven days, the rest spread over the quarter before.
      const long Age = Pick(0, 2) == 0 ? long(Pick(0, 7 * 86400 - 1))
                                       : long(Pick(7 * 86400, 90 * 86400));
      const TDateTime When = Base - std::chrono::seconds(Age);
      const std::string Stamp = FormatDateTime(When);
      AOut += fmt::format(
          "({}, 'F{:08}', {}, {}, {}.{:03}, {}, {}, {}, '{}', {}, {}, {}, '{}', '{}', '{}', {}, {}, "
          "'{}', '{}')",
          Id, Id / 3, ProductId, Text(ProductName(ProductId)), Grams / 1000, Grams % 1000,
          Money(Price), Discount ? fmt::format("{}", Discount / 100.0) : "NULL", Money(Total),
          KPayments[Pick(0, KPayments.size() - 1)], Pick(0, 49) == 0 ? 1 : 0,
          Pick(0, 4) == 0 ? "NULL" : Text(KCashiers[Pick(0, KCashiers.size() - 1)]),
          Pick(0, 9) == 0 ? Text(KNotes[Pick(0, KNotes.size() - 1)]) : "NULL",
          Stamp.substr(0, 10), Stamp.substr(11), Stamp,
          Pick(0, 3) == 0 ? "NULL" : HexBytes(FRandom, "", int(Pick(13, 29))),
          Id % 2 == 0 ? "NULL" : "0", Stamp, Stamp);
    });
  }

 private:
  TTestConnection& FConnection;
  std::mt19937 FRandom;

  std::size_t Pick(std::size_t AFrom, std::size_t ATo) {
    return std::uniform_int_distribution<std::size_t>(AFrom, ATo)(FRandom);
  }

  std::string Text(std::string_view AText) { return Quoted(FConnection.Escape(AText)); }

  template <typename TAddRow>
  void Batches(int ACount, const std::string& AHead, TAddRow AAddRow) {
    std::string Sql;
    for (int Index = 0; Index < ACount; ++Index) {
      Sql += Sql.empty() ? AHead : ", ";
      AAddRow(Index, Sql);
      if ((Index + 1) % KRowsPerStatement == 0 || Index + 1 == ACount) {
        FConnection.Exec(Sql);
        Sql.clear();
      }
    }
  }
};

}  // namespace

void FillSampleData(TTestServer& AServer, int AProducts, int ASales, int ASaleProducts) {
  if (AProducts < 0 || ASales < 0 || ASaleProducts < 0) throw std::invalid_argument("negative row count");
  TTestConnection Connection(AServer.DbConfig());
  auto First = [&](const char* ATable) {
    TRows Rows = Connection.Query(std::string("SELECT COALESCE(MAX(id), 0) FROM ") + ATable);
    return std::stoll(Rows.at(0).at(0).value_or("0"));
  };
  TSampleWriter Writer(Connection, std::uint32_t(20240315 + AProducts * 31 + ASales));
  Writer.Base = ParseServerTime(Connection.Query("SELECT NOW()").at(0).at(0).value_or(""));
  Connection.Exec("START TRANSACTION");
  const long long LastProduct = First("urunler");
  Writer.Products(int(LastProduct) + 1, AProducts);
  long long ProductIds = ASaleProducts > 0 ? ASaleProducts : LastProduct + AProducts;
  if (ProductIds <= 0) ProductIds = 1000;
  Writer.Sales(First("satislar") + 1, ASales, int(ProductIds));
  Connection.Exec("COMMIT");
}

}  // namespace korvel::test

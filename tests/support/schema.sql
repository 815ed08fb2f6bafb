-- The branch and central databases hold the same two tables.
-- Sales refer to products by urun_id without a foreign key: REPLACE INTO deletes and inserts
-- a product row, which a foreign key would refuse or cascade into the sales.

CREATE TABLE urunler (
  id INT NOT NULL AUTO_INCREMENT,
  barkod VARCHAR(32) NOT NULL,
  urun_adi VARCHAR(200) NOT NULL,
  aciklama TEXT NULL,
  kategori VARCHAR(100) NULL,
  kategori_id SMALLINT UNSIGNED NULL,
  birim VARCHAR(20) NOT NULL DEFAULT 'adet',
  fiyat DECIMAL(12,2) NOT NULL DEFAULT 0.00,
  alis_fiyati DECIMAL(14,4) NULL,
  kdv_orani TINYINT UNSIGNED NOT NULL DEFAULT 20,
  stok_miktari DOUBLE NULL,
  aktif TINYINT(1) NOT NULL DEFAULT 1,
  son_kullanma_tarihi DATE NULL,
  indirim_saati TIME NULL,
  resim BLOB NULL,
  olusturma_zamani TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  guncelleme_tarihi DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  KEY ix_urunler_barkod (barkod),
  KEY ix_urunler_guncelleme_tarihi (guncelleme_tarihi)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE satislar (
  id BIGINT NOT NULL AUTO_INCREMENT,
  fis_no VARCHAR(30) NOT NULL,
  urun_id INT NOT NULL,
  urun_adi VARCHAR(200) NOT NULL,
  miktar DECIMAL(12,3) NOT NULL DEFAULT 1.000,
  birim_fiyat DECIMAL(12,2) NOT NULL,
  indirim_orani DOUBLE NULL,
  toplam_tutar DECIMAL(14,2) NOT NULL,
  odeme_tipi VARCHAR(20) NOT NULL DEFAULT 'nakit',
  iade TINYINT(1) NOT NULL DEFAULT 0,
  kasiyer VARCHAR(100) NULL,
  musteri_notu TEXT NULL,
  satis_gunu DATE NOT NULL,
  satis_saati TIME NOT NULL,
  tarih DATETIME NOT NULL,
  fis_imzasi VARBINARY(32) NULL,
  sync_durumu TINYINT NULL DEFAULT NULL,
  kayit_zamani TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  guncelleme_tarihi DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  KEY ix_satislar_tarih (tarih),
  KEY ix_satislar_guncelleme_tarihi (guncelleme_tarihi),
  KEY ix_satislar_sync_durumu (sync_durumu),
  KEY ix_satislar_urun_id (urun_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

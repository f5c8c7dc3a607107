// Cached files of the start-up synchronisation, read and written as pure
// functions over bytes. Both the terminal and the demo server use them.
//
// Every reader keeps the complete records of a file, drops a partial tail
// without reading past the end, and reports what it found in `status`:
//   Ok           the whole file was read
//   Truncated    the file ended inside a record; the records before it are kept
//   NoSignature  the header does not carry the file's signature; nothing kept
//   Empty        too short to hold anything (a missing file reads the same)
//
// API
//   "marketbase.dat"  MarketBaseFile readMarketBase(bytes)
//                     QByteArray     writeMarketBase(exchanges)
//       Byte N; per exchange: Word prefix, 2 unused bytes, Word market
//       attributes, Byte bid/ask levels, Byte K sets; per set: Byte fragment
//       count, then Word open / Word close (HHMM) per fragment.
//       TExcInfo::miExc is the position in the file; mcDate is not stored.
//       An exchange with a set that is no trading day (tradeTimeFault) is
//       read without trading-time sets, and a warning names it.
//   code table        CodeTableFile  readCodeTable(bytes)
//   ("CD/SH.dat")     QByteArray     writeCodeTable(entries)
//       Word count, then count × 117-byte TCODE_RECORD (position = mwID).
//   "full.FIN"        FinanceFile    readFinanceFile(bytes)
//                     QByteArray     writeFinanceFile(records)
//       8-byte header (Cardinal 0xA1CD97D3, Cardinal 0), then 238-byte
//       TBASIC_FINANCE records in file order; financeFullCode(record) gives
//       the owner's full code ("SH600000").
//   "full.PWR"        PowerFile      readPowerFile(bytes)
//                     QByteArray     writePowerFile(securities)
//       8-byte header (0xFE43C892, 0xFBCC83DD), then 38-byte records; a
//       record starting with 0xFFFFFFFF names a security (prefix at 4, code
//       at 6..37), the records after it are its TPower events (time, give,
//       pei, pei price, profit). The reader returns one PowerSecurity per
//       security record in file order (a security named twice appears twice:
//       the later entry replaces the earlier list). Events before the first
//       security record are skipped.
//
//   File names beside the program: kMarketBaseFile, codeTableFile(prefix),
//   kFinanceFile, kPowerFile. readWholeFile / writeWholeFile move whole files
//   (writes go through QSaveFile).
#pragma once

#include "model/CommodityRecords.h"
#include "model/ExcInfo.h"
#include "protocol/WireRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace cache {

enum class ReadStatus : uint8_t { Ok, Truncated, NoSignature, Empty };
const char* statusText(ReadStatus s);

// File names relative to the program folder.
inline constexpr char kMarketBaseFile[] = "marketbase.dat";
inline constexpr char kFinanceFile[] = "Finance/full.FIN";
inline constexpr char kPowerFile[] = "Finance/full.PWR";
inline constexpr char kCodeCRCsFile[] = "CD/CodeCRCs.xml";
// "CD/" + the two prefix letters + ".dat"; empty (and logged) when the
// prefix is not two letters or "$", so no server-sent prefix steers a path.
QString codeTableFile(uint16_t prefix);

// Signatures and record sizes.
constexpr uint32_t kFinanceSignature = 0xA1CD97D3u;
constexpr uint32_t kPowerSignature1 = 0xFE43C892u;
constexpr uint32_t kPowerSignature2 = 0xFBCC83DDu;
constexpr uint32_t kPowerSecurityMark = 0xFFFFFFFFu;
constexpr int kFileHeaderSize = 8;
constexpr int kFinanceRecordSize = 238;
constexpr int kPowerRecordSize = 38;

// ---------------------------------------------------------------------------
struct MarketBaseFile {
    QList<TExcInfo> exchanges;         // miExc = position
    ReadStatus status = ReadStatus::Empty;
};
MarketBaseFile readMarketBase(QByteArrayView bytes);
// At most 255 exchanges, 255 sets per exchange and 255 fragments per set are
// written; the bid/ask levels are stored as given.
QByteArray writeMarketBase(const QList<TExcInfo>& exchanges);

// ---------------------------------------------------------------------------
struct CodeTableFile {
    QList<TCODE_RECORD> entries;       // position = mwID
    ReadStatus status = ReadStatus::Empty;
};
// A file of one byte or less is Empty; entries beyond the count are ignored.
CodeTableFile readCodeTable(QByteArrayView bytes);
// At most 65535 entries are written.
QByteArray writeCodeTable(const QList<TCODE_RECORD>& entries);

// ---------------------------------------------------------------------------
struct FinanceFile {
    std::vector<TBASIC_FINANCE> records;   // file order
    ReadStatus status = ReadStatus::Empty;
};
FinanceFile readFinanceFile(QByteArrayView bytes);
QByteArray writeFinanceFile(const std::vector<TBASIC_FINANCE>& records);
// Full code of the owner: the two prefix letters and the label up to its NUL.
QString financeFullCode(const TBASIC_FINANCE& r);
// Fills prefix and label from a full code (label cut to 31 characters).
void setFinanceFullCode(TBASIC_FINANCE& r, QStringView fullCode);

// ---------------------------------------------------------------------------
struct PowerSecurity {
    uint16_t prefix = 0;
    QByteArray code;                   // without prefix, at most 31 written
    std::vector<TPower> powers;        // msMul and msAdd are not stored
    QString fullCode() const;
};
struct PowerFile {
    QList<PowerSecurity> securities;   // file order
    ReadStatus status = ReadStatus::Empty;
};
PowerFile readPowerFile(QByteArrayView bytes);
QByteArray writePowerFile(const QList<PowerSecurity>& securities);

// ---------------------------------------------------------------------------
// Whole-file helpers. readWholeFile gives an empty array for a missing or
// unreadable file or one larger than maxSize; writeWholeFile creates the
// folder and replaces the file atomically.
QByteArray readWholeFile(const QString& path, qint64 maxSize = 256LL * 1024 * 1024);
bool writeWholeFile(const QString& path, QByteArrayView bytes);

}  // namespace cache

/*
 * Reads and writes the start-up cache files as plain byte arrays: each reader turns a file's bytes
 * into records plus a status, and each writer builds the bytes its reader accepts. Every result
 * starts as Empty, and a reader moves it to Ok, Truncated or NoSignature only after the length and
 * header checks, so a short or missing file yields nothing. Writers store fields with
 * wire::st16/st32 through the append helpers, and readers load them with wire::ld16/ld32 or a
 * wire::ByteReader. readWholeFile and writeWholeFile carry these bytes between disk and the
 * codecs, with writes committed through QSaveFile.
 */
#include "model/CacheFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace cache {

using wire::ld16;
using wire::ld32;
using wire::st16;
using wire::st32;

// The switch has no default, so the trailing "?" is what a value outside the enumeration gets.
const char* statusText(ReadStatus s)
{
    switch (s) {
    case ReadStatus::Ok: return "ok";
    case ReadStatus::Truncated: return "truncated";
    case ReadStatus::NoSignature: return "no signature";
    case ReadStatus::Empty: return "empty";
    }
    return "?";
}

QString codeTableFile(uint16_t prefix)
{
    // The prefix comes from the server: only two letters (or the plate
    // market's "$") may ever reach a file name.
    const QByteArray letters = wire::prefixText(prefix);
    // Every byte of the prefix text is checked; one byte that is not an ASCII letter or '$' gives
    // an empty string instead of a path.
    for (char c : letters) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$';
        if (!ok) {
            qWarning("Code table of market prefix 0x%04x refused: not two letters", prefix);
            return {};
        }
    }
    return QStringLiteral("CD/") + QString::fromLatin1(letters) + QStringLiteral(".dat");
}

namespace {

const uint8_t* bytesOf(QByteArrayView v) { return reinterpret_cast<const uint8_t*>(v.data()); }

// Text up to the first NUL of a fixed field.
QByteArray cString(const char* p, size_t n)
{
    // strnlen stops at n, so a field with no NUL gives all n bytes and never reads past the field.
    return QByteArray(p, qsizetype(strnlen(p, n)));
}

void appendU8(QByteArray& out, uint8_t v) { out.append(char(v)); }
void appendU16(QByteArray& out, uint16_t v)
{
    char b[2];
    st16(reinterpret_cast<uint8_t*>(b), v);
    out.append(b, 2);
}
void appendU32(QByteArray& out, uint32_t v)
{
    char b[4];
    st32(reinterpret_cast<uint8_t*>(b), v);
    out.append(b, 4);
}
void appendF32(QByteArray& out, float f)
{
    // The float's bits are copied unchanged and stored like any Cardinal, so the reader's 4-byte
    // memcpy gets the same value back.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    appendU32(out, bits);
}

}  // namespace

// ---------------------------------------------------------------------------
// Market base

MarketBaseFile readMarketBase(QByteArrayView bytes)
{
    MarketBaseFile f;
    // Empty input leaves the status at Empty with no exchanges.
    if (bytes.isEmpty()) return f;
    wire::ByteReader rd(bytes);
    // The first byte is the exchange count; the status becomes Ok before any exchange is read and
    // changes only to Truncated.
    const int n = rd.u8();
    f.status = ReadStatus::Ok;
    for (int i = 0; i < n; ++i) {
        TExcInfo e;
        e.miExc = i;
        e.mwPrefix = rd.u16();
        rd.skip(2);
        e.mwMarketAttr = rd.u16();
        // Levels are clamped on reading but written as given, so a stored value above
        // kMaxBookLevels reads back clamped.
        e.mbyDynaBSNum = std::min<uint8_t>(rd.u8(), kMaxBookLevels);
        const int sets = rd.u8();
        for (int s = 0; s < sets && rd.ok(); ++s) {
            TTradeTime tt;
            const int k = rd.u8();
            // Checks that k fragments of 4 bytes each remain before reserving room for them.
            if (!rd.need(size_t(k) * 4)) break;
            tt.mFrags.reserve(size_t(k));
            for (int j = 0; j < k; ++j) {
                TTimeFrag fr;
                fr.mwOpen = rd.u16();
                fr.mwClose = rd.u16();
                tt.mFrags.push_back(fr);
            }
            e.mpTradeTime.push_back(std::move(tt));
        }
        // Exchanges already appended are kept, so a truncated file still gives its complete
        // leading exchanges.
        if (!rd.ok()) {  // the file ends inside this exchange: drop it
            f.status = ReadStatus::Truncated;
            break;
        }
        // Trading times size and index the trend days: a set that is no
        // trading day refuses the exchange's trading times as a whole. The
        // exchange keeps its place (positions are the wire's exchange
        // numbers); its securities have no trading time, as with no sets.
        for (size_t s = 0; s < e.mpTradeTime.size(); ++s) {
            if (const char* fault = tradeTimeFault(e.mpTradeTime[s])) {
                qWarning("Market base: trading times of exchange %d (%s) refused: set %d: %s", i,
                         wire::prefixText(e.mwPrefix).constData(), int(s), fault);
                e.mpTradeTime.clear();
                break;
            }
        }
        f.exchanges.append(std::move(e));
    }
    return f;
}

QByteArray writeMarketBase(const QList<TExcInfo>& exchanges)
{
    QByteArray out;
    const int n = std::min<int>(int(exchanges.size()), 255);
    appendU8(out, uint8_t(n));
    for (int i = 0; i < n; ++i) {
        const TExcInfo& e = exchanges[i];
        appendU16(out, e.mwPrefix);
        // The two unused bytes are written as zero, matching the reader's skip(2).
        appendU16(out, 0);
        appendU16(out, e.mwMarketAttr);
        appendU8(out, e.mbyDynaBSNum);
        const int sets = std::min<int>(int(e.mpTradeTime.size()), 255);
        appendU8(out, uint8_t(sets));
        for (int s = 0; s < sets; ++s) {
            const auto& frags = e.mpTradeTime[size_t(s)].mFrags;
            const int k = std::min<int>(int(frags.size()), 255);
            appendU8(out, uint8_t(k));
            for (int j = 0; j < k; ++j) {
                appendU16(out, frags[size_t(j)].mwOpen);
                appendU16(out, frags[size_t(j)].mwClose);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Code table

CodeTableFile readCodeTable(QByteArrayView bytes)
{
    CodeTableFile f;
    // Fewer than two bytes cannot hold the Word count, so the result stays Empty.
    if (bytes.size() <= 1) return f;
    const uint8_t* p = bytesOf(bytes);
    const size_t count = ld16(p);
    // Only whole 117-byte records after the count are taken: with 2 + 3 × 117 + 50 bytes, present
    // is 3; a count of 5 gives 3 entries and Truncated, a count of 2 gives 2 entries and Ok.
    const size_t present = (size_t(bytes.size()) - 2) / wire::kCodeRecordSize;
    const size_t take = std::min(count, present);
    f.status = take < count ? ReadStatus::Truncated : ReadStatus::Ok;
    f.entries.resize(qsizetype(take));
    for (size_t i = 0; i < take; ++i)
        wire::decodeCode(p + 2 + i * wire::kCodeRecordSize, f.entries[qsizetype(i)]);
    return f;
}

QByteArray writeCodeTable(const QList<TCODE_RECORD>& entries)
{
    const size_t n = std::min<size_t>(size_t(entries.size()), 65535);
    // The buffer is sized and zero-filled once; each record is then encoded in place at offset 2 +
    // i × 117.
    QByteArray out(qsizetype(2 + n * wire::kCodeRecordSize), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    st16(p, uint16_t(n));
    for (size_t i = 0; i < n; ++i)
        wire::encodeCode(p + 2 + i * wire::kCodeRecordSize, entries[qsizetype(i)]);
    return out;
}

// ---------------------------------------------------------------------------
// Finance

FinanceFile readFinanceFile(QByteArrayView bytes)
{
    FinanceFile f;
    // A file shorter than the 8-byte header stays Empty.
    if (bytes.size() < kFileHeaderSize) return f;
    const uint8_t* p = bytesOf(bytes);
    // Only the first header Cardinal is compared; the other four header bytes are not checked.
    if (ld32(p) != kFinanceSignature) {
        f.status = ReadStatus::NoSignature;
        return f;
    }
    const size_t body = size_t(bytes.size()) - kFileHeaderSize;
    const size_t n = body / kFinanceRecordSize;
    // With 8 + 2 × 238 + 10 bytes, n is 2 and the 10 extra bytes make the status Truncated.
    f.status = body % kFinanceRecordSize ? ReadStatus::Truncated : ReadStatus::Ok;
    f.records.resize(n);
    // Records are copied raw, so TBASIC_FINANCE's in-memory layout must match the 238-byte file
    // record.
    if (n) std::memcpy(f.records.data(), p + kFileHeaderSize, n * kFinanceRecordSize);
    return f;
}

QByteArray writeFinanceFile(const std::vector<TBASIC_FINANCE>& records)
{
    // The zero fill leaves the second header Cardinal at 0.
    QByteArray out(qsizetype(kFileHeaderSize + records.size() * kFinanceRecordSize), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    st32(p, kFinanceSignature);
    if (!records.empty()) std::memcpy(p + kFileHeaderSize, records.data(), records.size() * kFinanceRecordSize);
    return out;
}

QString financeFullCode(const TBASIC_FINANCE& r)
{
    return QString::fromLatin1(wire::prefixText(r.m_wMarket) + cString(r.m_szLabel, sizeof r.m_szLabel));
}

void setFinanceFullCode(TBASIC_FINANCE& r, QStringView fullCode)
{
    const QByteArray b = fullCode.toLatin1();
    r.m_wMarket = wire::prefixWord(b);
    // The label is cleared first so a shorter code leaves NUL padding behind it.
    std::memset(r.m_szLabel, 0, sizeof r.m_szLabel);
    if (b.size() > 2) {
        // The code starts after the two prefix characters and is cut to one less than the field,
        // leaving room for a NUL; a full code of two characters or fewer leaves the label empty.
        const QByteArray code = b.mid(2, sizeof r.m_szLabel - 1);
        std::memcpy(r.m_szLabel, code.constData(), size_t(code.size()));
    }
}

// ---------------------------------------------------------------------------
// Ex-rights

QString PowerSecurity::fullCode() const
{
    return QString::fromLatin1(wire::prefixText(prefix) + code);
}

PowerFile readPowerFile(QByteArrayView bytes)
{
    PowerFile f;
    if (bytes.size() < kFileHeaderSize) return f;
    const uint8_t* p = bytesOf(bytes);
    // Both header Cardinals must match.
    if (ld32(p) != kPowerSignature1 || ld32(p + 4) != kPowerSignature2) {
        f.status = ReadStatus::NoSignature;
        return f;
    }
    const size_t body = size_t(bytes.size()) - kFileHeaderSize;
    const size_t n = body / kPowerRecordSize;
    f.status = body % kPowerRecordSize ? ReadStatus::Truncated : ReadStatus::Ok;
    PowerSecurity* current = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* r = p + kFileHeaderSize + i * kPowerRecordSize;
        // A record whose first Cardinal is the mark starts a new security; its code field is the
        // 32 bytes from offset 6.
        if (ld32(r) == kPowerSecurityMark) {
            PowerSecurity s;
            s.prefix = ld16(r + 4);
            s.code = cString(reinterpret_cast<const char*>(r + 6), 32);
            f.securities.append(std::move(s));
            // The pointer is taken after the append and used only until the next append, so a
            // reallocation by append never leaves it dangling.
            current = &f.securities.last();
            continue;
        }
        if (!current) continue;  // events before the first security
        TPower pw;
        pw.mDate = wire::wireTimeToDateTime(ld32(r));
        // The four floats are copied raw from offsets 4, 8, 12 and 16; the remaining bytes of the
        // 38-byte record are ignored.
        std::memcpy(&pw.msGive, r + 4, 4);
        std::memcpy(&pw.msPei, r + 8, 4);
        std::memcpy(&pw.msPeiPrice, r + 12, 4);
        std::memcpy(&pw.msProfit, r + 16, 4);
        current->powers.push_back(pw);
    }
    return f;
}

QByteArray writePowerFile(const QList<PowerSecurity>& securities)
{
    QByteArray out;
    appendU32(out, kPowerSignature1);
    appendU32(out, kPowerSignature2);
    for (const PowerSecurity& s : securities) {
        // The record is zero-filled and the code capped at 31 bytes, so the 32-byte code field
        // always keeps at least one NUL.
        char rec[kPowerRecordSize] = {};
        uint8_t* r = reinterpret_cast<uint8_t*>(rec);
        st32(r, kPowerSecurityMark);
        st16(r + 4, s.prefix);
        std::memcpy(r + 6, s.code.constData(), std::min<size_t>(size_t(s.code.size()), 31));
        out.append(rec, kPowerRecordSize);
        for (const TPower& pw : s.powers) {
            uint32_t t = wire::dateTimeToWireTime(pw.mDate);
            if (t == kPowerSecurityMark) --t;  // would read back as a security
            appendU32(out, t);
            appendF32(out, pw.msGive);
            appendF32(out, pw.msPei);
            appendF32(out, pw.msPeiPrice);
            appendF32(out, pw.msProfit);
            // Pads each event record from its 20 used bytes to the full 38.
            out.append(QByteArray(kPowerRecordSize - 20, '\0'));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Whole files

QByteArray readWholeFile(const QString& path, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > maxSize) {
        qWarning("cache: %s is larger than %lld bytes, not read", qPrintable(path), maxSize);
        return {};
    }
    return file.readAll();
}

bool writeWholeFile(const QString& path, QByteArrayView bytes)
{
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        qWarning("cache: cannot create the folder of %s", qPrintable(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("cache: cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    // A short write or a failed commit returns false; without a commit QSaveFile discards its
    // temporary file, so the old file stays as it was.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) {
        qWarning("cache: writing %s failed: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

}  // namespace cache

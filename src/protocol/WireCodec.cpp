/*
 * Low-level codec helpers for the wire format. ByteReader and ByteWriter walk a fixed buffer and
 * bounds-check every step against it, and both keep a sticky ok flag. After the first failed step
 * every later read returns zero or empty, and every later write is skipped, so callers can chain
 * many steps and test ok() once at the end. The text helpers treat "ANSI" as GB18030 and cut UTF-8
 * or ANSI text at character boundaries to fit fixed fields. The remaining functions convert packed
 * quantities, scaled prices, wire seconds and dotted addresses, and read or build the header that
 * starts each message.
 */
#include "protocol/WireCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimeZone>

#include <cmath>

#ifndef VELMORA_VERSION_MAJOR
// Defaults used only when the build does not define the version macros; ownClientVersion packs
// these four numbers.
#define VELMORA_VERSION_MAJOR 1
#define VELMORA_VERSION_MINOR 0
#define VELMORA_VERSION_PATCH 0
#define VELMORA_VERSION_TWEAK 1
#endif

namespace wire {

// ---------------------------------------------------------------------------
// ByteReader

bool ByteReader::need(size_t n)
{
    // Written as n > n_ - pos_ rather than pos_ + n > n_ so a huge n cannot wrap around; pos_
    // never exceeds n_, so the subtraction itself cannot underflow.
    if (!ok_ || n > n_ - pos_) {
        ok_ = false;
        return false;
    }
    return true;
}

bool ByteReader::seek(size_t pos)
{
    // Seeking to exactly n_ (the end) is allowed; any later read then fails.
    if (!ok_ || pos > n_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

uint8_t ByteReader::u8()
{
    if (!need(1)) return 0;
    return p_[pos_++];
}

uint16_t ByteReader::u16()
{
    if (!need(2)) return 0;
    uint16_t v = ld16(p_ + pos_);
    pos_ += 2;
    return v;
}

uint32_t ByteReader::u32()
{
    if (!need(4)) return 0;
    uint32_t v = ld32(p_ + pos_);
    pos_ += 4;
    return v;
}

int64_t ByteReader::i64()
{
    if (!need(8)) return 0;
    uint64_t v = ld64(p_ + pos_);
    pos_ += 8;
    return int64_t(v);
}

float ByteReader::f32()
{
    // A failed u32 yields bits 0, so the float is 0.0f.
    uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

QByteArrayView ByteReader::bytes(size_t n)
{
    if (!need(n)) return {};
    QByteArrayView v(reinterpret_cast<const char*>(p_ + pos_), qsizetype(n));
    pos_ += n;
    return v;
}

QByteArray ByteReader::counted()
{
    if (!need(1)) return {};
    uint8_t first = p_[pos_];
    size_t len;
    // Long form: the high bit of the first byte marks a 4-byte count word whose low 7 bits and
    // upper 24 bits hold the length. Example: word 0x2AC gives (2 << 7) | 0x2C = 300.
    if (first & 0x80) {
        if (!need(4)) return {};
        uint32_t h = ld32(p_ + pos_);
        len = (size_t(h >> 8) << 7) | (h & 0x7F);
        pos_ += 4;
    } else {
        len = first;
        pos_ += 1;
    }
    return bytes(len).toByteArray();
}

QByteArray ByteReader::countedField(size_t fieldSize)
{
    // The field is consumed whole, whatever the count inside says, so the next read starts right
    // after the field.
    if (!need(fieldSize) || fieldSize == 0) return {};
    ByteReader inner(p_ + pos_, fieldSize);
    pos_ += fieldSize;
    QByteArray s = inner.counted();
    if (!inner.ok()) {
        // A count that claims more than the field holds: keep what is there.
        size_t hdr = (p_[pos_ - fieldSize] & 0x80) ? 4 : 1;
        // A field too small to hold its own count header reads as empty.
        if (hdr >= fieldSize) return {};
        return QByteArray(reinterpret_cast<const char*>(p_ + pos_ - fieldSize + hdr), qsizetype(fieldSize - hdr));
    }
    return s;
}

QByteArray ByteReader::fixed(size_t fieldSize)
{
    QByteArrayView v = bytes(fieldSize);
    // Empty here covers both a failed read and a zero-size field.
    if (v.isEmpty()) return {};
    qsizetype nul = v.indexOf('\0');
    return (nul < 0 ? v : v.first(nul)).toByteArray();
}

// ---------------------------------------------------------------------------
// ByteWriter

bool ByteWriter::room(size_t n)
{
    if (!ok_ || n > cap_ - pos_) {
        ok_ = false;
        return false;
    }
    return true;
}

ByteWriter& ByteWriter::u8(uint8_t v)
{
    if (room(1)) p_[pos_++] = v;
    return *this;
}

ByteWriter& ByteWriter::u16(uint16_t v)
{
    if (room(2)) { st16(p_ + pos_, v); pos_ += 2; }
    return *this;
}

ByteWriter& ByteWriter::u32(uint32_t v)
{
    if (room(4)) { st32(p_ + pos_, v); pos_ += 4; }
    return *this;
}

ByteWriter& ByteWriter::i64(int64_t v)
{
    if (room(8)) { st64(p_ + pos_, uint64_t(v)); pos_ += 8; }
    return *this;
}

ByteWriter& ByteWriter::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

ByteWriter& ByteWriter::bytes(QByteArrayView v)
{
    if (room(size_t(v.size()))) {
        if (!v.isEmpty()) std::memcpy(p_ + pos_, v.data(), size_t(v.size()));
        pos_ += size_t(v.size());
    }
    return *this;
}

ByteWriter& ByteWriter::zeros(size_t n)
{
    if (room(n)) { std::memset(p_ + pos_, 0, n); pos_ += n; }
    return *this;
}

ByteWriter& ByteWriter::seek(size_t pos)
{
    if (!ok_ || pos > cap_) ok_ = false;
    else pos_ = pos;
    return *this;
}

ByteWriter& ByteWriter::counted(QByteArrayView v)
{
    size_t n = size_t(v.size());
    // Counts of 2^31 or more are refused because n >> 7 must fit the 24 upper bits of the
    // long-form word.
    if (n >= (size_t(1) << 31) || !room(countedSize(n))) {
        ok_ = false;
        return *this;
    }
    if (n <= kMaxShortCounted) {
        u8(uint8_t(n));
    } else {
        // Inverse of ByteReader::counted: for n = 300 this writes 0x80 | 44 in the low byte and 2
        // in the upper bits.
        u32(uint32_t(0x80 | (n & 0x7F)) | uint32_t((n >> 7) << 8));
    }
    return bytes(v);
}

ByteWriter& ByteWriter::countedField(QByteArrayView v, size_t fieldSize)
{
    // The whole field is reserved up front, so the count, text and padding writes below cannot
    // fail partway through.
    if (fieldSize == 0 || !room(fieldSize)) {
        ok_ = false;
        return *this;
    }
    size_t start = pos_;
    // Only the short one-byte count form is written inside a field, so the text is cut to
    // fieldSize - 1 and to kMaxShortCounted.
    size_t n = std::min<size_t>(size_t(v.size()), std::min<size_t>(fieldSize - 1, kMaxShortCounted));
    u8(uint8_t(n));
    bytes(v.first(qsizetype(n)));
    zeros(fieldSize - (pos_ - start));
    return *this;
}

ByteWriter& ByteWriter::fixed(QByteArrayView v, size_t fieldSize)
{
    if (fieldSize == 0 || !room(fieldSize)) {
        ok_ = false;
        return *this;
    }
    // At most fieldSize - 1 bytes of text are kept, so at least one zero byte always follows the
    // text inside the field.
    size_t n = std::min<size_t>(size_t(v.size()), fieldSize - 1);
    // A NUL inside the text ends it.
    qsizetype nul = v.first(qsizetype(n)).indexOf('\0');
    if (nul >= 0) n = size_t(nul);
    bytes(v.first(qsizetype(n)));
    zeros(fieldSize - n);
    return *this;
}

ByteWriter& ByteWriter::fixedUtf8(const QString& s, size_t fieldSize)
{
    // Cutting at a character boundary first keeps fixed() from splitting a multi-byte UTF-8
    // character at its own byte limit.
    return fixed(utf8Cut(s, fieldSize ? fieldSize - 1 : 0), fieldSize);
}

ByteWriter& ByteWriter::fixedAnsi(const QString& s, size_t fieldSize)
{
    return fixed(ansiCut(s, fieldSize ? fieldSize - 1 : 0), fieldSize);
}

// ---------------------------------------------------------------------------
// Texts

QByteArray toAnsi(const QString& s)
{
    QStringEncoder enc("GB18030");
    // When no GB18030 codec is available, Latin-1 is used instead, in both directions.
    if (!enc.isValid()) return s.toLatin1();
    return enc.encode(s);
}

QString fromAnsi(QByteArrayView b)
{
    QStringDecoder dec("GB18030");
    if (!dec.isValid()) return QString::fromLatin1(b);
    return dec.decode(b);
}

QByteArray utf8Cut(const QString& s, size_t maxBytes)
{
    QByteArray b = s.toUtf8();
    qsizetype n = qsizetype(std::min<size_t>(maxBytes, size_t(b.size())));
    if (n < b.size())
        while (n > 0 && (uint8_t(b[n]) & 0xC0) == 0x80) --n;   // b[n] starts the cut character
    b.truncate(n);
    return b;
}

QByteArray ansiCut(const QString& s, size_t maxBytes)
{
    QByteArray b = toAnsi(s);
    if (size_t(b.size()) <= maxBytes) return b;
    // GBK is not self-synchronising: add whole characters while they fit.
    QByteArray out;
    for (qsizetype i = 0; i < s.size();) {
        // A surrogate pair is encoded as one character. The loop stops at the first character that
        // does not fit, even if a later, shorter one would.
        qsizetype len = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        QByteArray ch = toAnsi(s.mid(i, len));
        if (size_t(out.size() + ch.size()) > maxBytes) break;
        out += ch;
        i += len;
    }
    return out;
}

QString fromUtf8Trimmed(QByteArrayView b)
{
    qsizetype begin = 0, end = b.size();
    auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(b[begin])) ++begin;
    while (end > begin && blank(b[end - 1])) --end;
    return QString::fromUtf8(b.sliced(begin, end - begin));
}

// ---------------------------------------------------------------------------
// Prefixes and codes

uint16_t prefixWord(QByteArrayView t)
{
    if (t.size() < 2) return 0;
    return prefixWord(t[0], t[1]);
}

QByteArray prefixText(uint16_t prefix)
{
    // The low byte is the first character, so prefixText reverses prefixWord for two-character
    // prefixes.
    char t[2] = {char(prefix & 0xFF), char(prefix >> 8)};
    return QByteArray(t, 2);
}

SplitCode splitFullCode(QByteArrayView fullCode)
{
    SplitCode s;
    if (fullCode.size() < 2) return s;
    s.prefix = prefixWord(fullCode);
    s.code = fullCode.sliced(2).toByteArray();
    return s;
}

// ---------------------------------------------------------------------------
// Numbers

uint32_t packQty(int64_t v)
{
    // Zero and negative quantities pack to 0.
    if (v <= 0) return 0;
    uint64_t u = uint64_t(v);
    for (uint32_t e = 0; e < 4; ++e) {
        uint64_t m = u >> (4 * e);
        // Exponent e shifts the value by 4e bits, so the mantissa keeps 30 bits. Example:
        // 0x40000008 does not fit at e = 0; at e = 1 the mantissa is 0x4000000, and bit 3 of the
        // value rounds it up to 0x4000001.
        if (m <= 0x3FFFFFFFu) {
            // Round to the nearest representable value.
            if (e > 0 && ((u >> (4 * e - 1)) & 1) && m < 0x3FFFFFFFu) ++m;
            return (e << 30) | uint32_t(m);
        }
    }
    // Reached for values of about 2^42 and above.
    return 0xFFFFFFFFu;   // saturate
}

double pow10(int precision)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (precision >= 0 && precision < 10) return table[precision];
    return std::pow(10.0, precision);
}

double priceFromWire(uint32_t v, int precision)
{
    return double(v) / pow10(precision);
}

uint32_t priceToWire(double price, int precision)
{
    // Written as !(price > 0) so NaN maps to 0 along with zero and negative prices. Example: 12.34
    // at precision 2 becomes 1234.
    if (!(price > 0)) return 0;
    double scaled = std::round(price * pow10(precision));
    if (scaled >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(scaled);
}

// ---------------------------------------------------------------------------
// Times

double wireTimeToDateTime(uint32_t secs)
{
    uint64_t local = uint64_t(secs) + kChinaOffsetSecs;
    // Whole days of local time are counted on a day serial where day 25569 is the first. Example:
    // local 90000 gives 25570 + 3600/86400.
    return double(local / 86400 + 25569) + double(local % 86400) / 86400.0;
}

uint32_t dateTimeToWireTime(double dt)
{
    // Rounds to whole seconds; results at or below 0 clamp to 0, and results too large for 32 bits
    // clamp to 0xFFFFFFFF.
    double secs = std::round((dt - 25569.0) * 86400.0) - kChinaOffsetSecs;
    if (secs <= 0) return 0;
    if (secs >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(secs);
}

static const QTimeZone& chinaZone()
{
    static const QTimeZone zone(kChinaOffsetSecs);
    return zone;
}

QDateTime wireTimeToChina(uint32_t secs)
{
    return QDateTime::fromSecsSinceEpoch(qint64(secs), chinaZone());
}

uint32_t chinaToWireTime(const QDateTime& dt)
{
    // Epoch seconds do not depend on the QDateTime's zone, so any zone gives the same wire value.
    qint64 s = dt.toSecsSinceEpoch();
    if (s <= 0) return 0;
    if (s >= qint64(0xFFFFFFFFu)) return 0xFFFFFFFFu;
    return uint32_t(s);
}

QDate chinaToday()
{
    return QDateTime::currentDateTimeUtc().toTimeZone(chinaZone()).date();
}

// ---------------------------------------------------------------------------
// Client address and version

uint32_t clientAddress(QStringView dotted)
{
    const auto parts = dotted.split(u'.');
    if (parts.size() != 4) return 0;
    uint32_t v = 0;
    for (const auto& part : parts) {
        if (part.isEmpty() || part.size() > 3) return 0;
        for (QChar c : part)
            if (c.unicode() < '0' || c.unicode() > '9') return 0;
        uint32_t n = part.toUInt();
        if (n > 255) return 0;
        v = v * 256 + n;
    }
    return v;
}

uint16_t ownClientVersion()
{
    return clientVersion(VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_PATCH,
                         VELMORA_VERSION_TWEAK);
}

// ---------------------------------------------------------------------------
// Header

bool readHead(const uint8_t* data, size_t delivered, TCMDHEAD& head)
{
    if (!data || delivered < kHeadSize) return false;
    head.m_wCmdType = ld16(data);
    head.m_wAttr = ld16(data + 2);
    head.m_nLen = ld32(data + 4);
    head.m_nExpandInfo = ld32(data + 8);
    // The header fields are filled even when this returns false. The subtraction cannot underflow
    // because of the size check above.
    return head.m_nLen <= delivered - kHeadSize;
}

void writeHead(uint8_t* dst, const TCMDHEAD& head)
{
    st16(dst, head.m_wCmdType);
    st16(dst + 2, head.m_wAttr);
    st32(dst + 4, head.m_nLen);
    st32(dst + 8, head.m_nExpandInfo);
}

QByteArray makeMessage(uint16_t cmd, uint16_t attr, uint32_t expand, QByteArrayView body)
{
    QByteArray msg(qsizetype(kHeadSize + size_t(body.size())), Qt::Uninitialized);
    // m_nLen is always the body size, which matches the check readHead applies on the receiving
    // side.
    writeHead(reinterpret_cast<uint8_t*>(msg.data()), TCMDHEAD{cmd, attr, uint32_t(body.size()), expand});
    if (!body.isEmpty()) std::memcpy(msg.data() + kHeadSize, body.data(), size_t(body.size()));
    return msg;
}

}  // namespace wire

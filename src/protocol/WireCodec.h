// Encodings of the quote protocol: bounded little-endian readers and writers,
// counted strings, fixed fields, market prefixes, packed quantities, prices,
// times (always China time, UTC+8) and the client address and version.
#pragma once

#include "protocol/WireTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstring>

namespace wire {

// ---------------------------------------------------------------------------
// Little-endian loads and stores on raw bytes (no bounds checks: callers have
// checked the length). Compiled to plain moves on little-endian machines.
inline uint16_t ld16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline uint32_t ld32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline uint64_t ld64(const uint8_t* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline void st16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void st64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire codecs assume a little-endian host");

// ---------------------------------------------------------------------------
// Reads a body front to back. Every read past the end yields zero/empty and
// marks the reader failed; a failed reader stays failed. Callers check ok()
// once after a group of reads.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    explicit ByteReader(QByteArrayView v)
        : p_(reinterpret_cast<const uint8_t*>(v.data())), n_(size_t(v.size())) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t size() const { return n_; }
    size_t remaining() const { return ok_ ? n_ - pos_ : 0; }
    bool atEnd() const { return remaining() == 0; }
    const uint8_t* cursor() const { return p_ + pos_; }

    // True when n more bytes can be read; otherwise the reader fails.
    bool need(size_t n);
    bool skip(size_t n) { if (!need(n)) return false; pos_ += n; return true; }
    bool seek(size_t pos);

    uint8_t u8();
    int8_t i8() { return int8_t(u8()); }
    uint16_t u16();
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32();
    int32_t i32() { return int32_t(u32()); }
    int64_t i64();
    float f32();
    QByteArrayView bytes(size_t n);

    // Counted string (one-byte or four-byte header), raw bytes.
    QByteArray counted();
    // Counted string inside a fixed field of fieldSize bytes; the reader
    // moves past the whole field. The count never reaches beyond the field.
    QByteArray countedField(size_t fieldSize);
    // Fixed field: NUL-terminated text in fieldSize bytes.
    QByteArray fixed(size_t fieldSize);

private:
    const uint8_t* p_ = nullptr;
    size_t n_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

// ---------------------------------------------------------------------------
// Writes into a caller-owned buffer of fixed capacity. A write that would not
// fit writes nothing and marks the writer failed; a failed writer stays failed.
class ByteWriter {
public:
    ByteWriter(uint8_t* buf, size_t capacity) : p_(buf), cap_(capacity) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t capacity() const { return cap_; }
    uint8_t* data() const { return p_; }

    bool room(size_t n);
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    ByteWriter& i16(int16_t v) { return u16(uint16_t(v)); }
    ByteWriter& i64(int64_t v);
    ByteWriter& f32(float v);
    ByteWriter& bytes(QByteArrayView v);
    ByteWriter& zeros(size_t n);
    // Moves the cursor (within capacity) without writing.
    ByteWriter& seek(size_t pos);

    // Counted string with the header form its length calls for.
    ByteWriter& counted(QByteArrayView v);
    // Counted string in a fixed field: cut to fieldSize - 1 bytes (the count
    // byte and the text fit the field), the rest zero.
    ByteWriter& countedField(QByteArrayView v, size_t fieldSize);
    // Fixed field: the text cut so that it and its terminator fit, rest zero.
    ByteWriter& fixed(QByteArrayView v, size_t fieldSize);
    // Fixed text fields in UTF-8 or ANSI (GBK): cut at a character boundary,
    // so a long name never ends in half a character.
    ByteWriter& fixedUtf8(const QString& s, size_t fieldSize);
    ByteWriter& fixedAnsi(const QString& s, size_t fieldSize);

private:
    uint8_t* p_;
    size_t cap_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Size of the counted-string header for a text of n bytes. A one-byte header
// of 0x80 would read back as the first byte of a four-byte header, so a text
// of 128 bytes or more always takes the four-byte form.
constexpr size_t kMaxShortCounted = 127;
constexpr size_t countedHeaderSize(size_t n) { return n <= kMaxShortCounted ? 1 : 4; }
constexpr size_t countedSize(size_t n) { return countedHeaderSize(n) + n; }

// ---------------------------------------------------------------------------
// Texts. The terminal writes ANSI texts in code page 936 (GBK) and reads
// received counted strings as UTF-8.
QByteArray toAnsi(const QString& s);
QString fromAnsi(QByteArrayView b);
QString fromUtf8Trimmed(QByteArrayView b);   // trims blanks and NULs around
// The encoded text cut at a character boundary to at most maxBytes bytes.
QByteArray utf8Cut(const QString& s, size_t maxBytes);
QByteArray ansiCut(const QString& s, size_t maxBytes);

// ---------------------------------------------------------------------------
// Market prefixes: two ASCII letters, the first in the low byte.
constexpr uint16_t prefixWord(char a, char b) { return uint16_t(uint8_t(a)) | uint16_t(uint8_t(b)) << 8; }
uint16_t prefixWord(QByteArrayView twoLetters);   // 0 when shorter than two
QByteArray prefixText(uint16_t prefix);
constexpr uint16_t kPrefixSH = prefixWord('S', 'H');
constexpr uint16_t kPrefixSZ = prefixWord('S', 'Z');
constexpr uint16_t kPrefixPlate = prefixWord('B', '$');
static_assert(kPrefixSH == 18515 && kPrefixSZ == 23123 && kPrefixPlate == 9282);

// A full code such as "SH600000" split into prefix word and the rest.
struct SplitCode {
    uint16_t prefix = 0;
    QByteArray code;
};
SplitCode splitFullCode(QByteArrayView fullCode);

// ---------------------------------------------------------------------------
// Packed quantity: 30-bit mantissa, 2-bit base-16 exponent.
constexpr int64_t unpackQty(uint32_t v)
{
    return int64_t(v & 0x3FFFFFFFu) << (4 * (v >> 30));
}
// The nearest packed form (exact when the value fits; larger values lose low
// digits; negative values pack as 0; values beyond the range saturate).
uint32_t packQty(int64_t v);

// Price: Cardinal holding price × 10^precision; 0 means no price.
double priceFromWire(uint32_t v, int precision);
uint32_t priceToWire(double price, int precision);
double pow10(int precision);

// ---------------------------------------------------------------------------
// Times: Cardinal seconds since 1970 UTC, shown in China time (UTC+8)
// whatever the machine's time zone.
constexpr int kChinaOffsetSecs = 28800;
// Day serial as the terminal's date-times count it: days since 1899-12-30
// plus the fraction of the day, in China time.
double wireTimeToDateTime(uint32_t secs);
uint32_t dateTimeToWireTime(double dt);
// The same as a QDateTime fixed at UTC+8.
QDateTime wireTimeToChina(uint32_t secs);
uint32_t chinaToWireTime(const QDateTime& dt);
// Today's date in China.
QDate chinaToday();

// ---------------------------------------------------------------------------
// Client address: dotted IPv4 text to ((a*256+b)*256+c)*256+d; anything that
// is not four dot-separated numbers of 0-255 gives 0.
uint32_t clientAddress(QStringView dotted);
// Client version: major*1000 + minor*100 + release*10 + build.
constexpr uint16_t clientVersion(int major, int minor, int release, int build)
{
    return uint16_t(major * 1000 + minor * 100 + release * 10 + build);
}
// The version of this build (from the project version).
uint16_t ownClientVersion();

// Reads the header at the front of a delivered message. False when fewer
// than 12 bytes arrived or when the header claims more body than delivered.
bool readHead(const uint8_t* data, size_t delivered, TCMDHEAD& head);
void writeHead(uint8_t* dst, const TCMDHEAD& head);
// A whole message: its header (m_nLen = the body's size) and the body.
QByteArray makeMessage(uint16_t cmd, uint16_t attr, uint32_t expand, QByteArrayView body);

}  // namespace wire

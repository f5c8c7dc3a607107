// Little-endian fields of the drawing file: a writer appending to a byte
// array and a reader that fails (and stays failed) instead of reading past
// the end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>

class TDOWriter {
public:
    QByteArray mBytes;
    void u8(uint8_t v) { mBytes.append(char(v)); }
    void u32(uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        mBytes.append(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void f64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        char b[8];
        qToLittleEndian(u, b);
        mBytes.append(b, 8);
    }
    // A fixed field of AChars UTF-16 characters, cut or padded with 0.
    void str(const QString& s, int AChars)
    {
        for (int i = 0; i < AChars; ++i) {
            const uint16_t c = i < s.size() ? s.at(i).unicode() : 0;
            char b[2];
            qToLittleEndian(c, b);
            mBytes.append(b, 2);
        }
    }
};

class TDOReader {
public:
    TDOReader(const char* AData, qsizetype ASize) : FData(AData), FSize(ASize) {}
    bool ok() const { return FOk; }
    void fail() { FOk = false; }
    qsizetype left() const { return FOk ? FSize - FPos : 0; }
    bool atEnd() const { return FOk && FPos == FSize; }
    uint8_t u8()
    {
        if (!take(1)) return 0;
        return uint8_t(FData[FPos - 1]);
    }
    uint32_t u32()
    {
        if (!take(4)) return 0;
        return qFromLittleEndian<uint32_t>(FData + FPos - 4);
    }
    int32_t i32() { return int32_t(u32()); }
    float f32()
    {
        const uint32_t u = u32();
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    double f64()
    {
        if (!take(8)) return 0;
        const uint64_t u = qFromLittleEndian<uint64_t>(FData + FPos - 8);
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    // A fixed field of AChars UTF-16 characters, up to its first 0.
    QString str(int AChars)
    {
        if (!take(qsizetype(AChars) * 2)) return {};
        QString s;
        const char* p = FData + FPos - AChars * 2;
        for (int i = 0; i < AChars; ++i) {
            const uint16_t c = qFromLittleEndian<uint16_t>(p + i * 2);
            if (c == 0) break;
            s.append(QChar(c));
        }
        return s;
    }
    // A count of records of at least ARecordSize bytes each: negative
    // counts and counts the bytes left cannot hold fail the reader.
    int count(qsizetype ARecordSize)
    {
        const int32_t n = i32();
        if (!FOk) return 0;
        if (n < 0 || (ARecordSize > 0 && qsizetype(n) > left() / ARecordSize)) {
            FOk = false;
            return 0;
        }
        return n;
    }

private:
    bool take(qsizetype n)
    {
        if (!FOk || n > FSize - FPos) {
            FOk = false;
            return false;
        }
        FPos += n;
        return true;
    }
    const char* FData;
    qsizetype FSize;
    qsizetype FPos = 0;
    bool FOk = true;
};

// Helpers of the configuration tests: a program folder in a temporary
// directory and whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace cfgtest {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// A temporary program folder.
struct ProgramDir {
    QTemporaryDir tmp;
    QString path(const QString& rel) const { return tmp.path() + u'/' + rel; }
    void put(const QString& rel, const QByteArray& bytes) const { writeAll(path(rel), bytes); }
    QByteArray get(const QString& rel) const { return readAll(path(rel)); }
    QString dir() const { return tmp.path(); }
};

}  // namespace cfgtest

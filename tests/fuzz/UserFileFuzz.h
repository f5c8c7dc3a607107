// A user file of the program folder (custom.xml, CFG/catalog.dat,
// CFG/PreAlert.dat) written with the input's bytes and read by a fresh data
// service, then by the readers that use that file.
#pragma once

#include "ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fuzz {

template <class Read>
void readUserFile(TCfgDoc doc, const uint8_t* data, size_t size, Read&& read)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(TConfigDocs::mDocFileName(doc));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    std::unique_ptr<TDataService> ds = makeService(dir.path());
    read(*ds);
    ds.reset();   // saves what it loaded, as at the program's end
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bad"));
}

}  // namespace fuzz

// The release the demo server offers to the updater: a release folder as the
// release tool writes it (the signed "UFileList.xml" and the files under
// their relative paths), served by 33013.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

namespace demo {

class UpdateRelease {
public:
    // Reads the release folder; false with a reason (the release served
    // before stays). The list's signature is not checked here: the updater
    // checks it.
    bool load(const QString& dir, QString* error);
    bool isLoaded() const { return !signedList_.isEmpty(); }

    uint32_t crc() const { return crc_; }
    uint32_t version() const { return version_; }
    // The list answer's content: the list and its signature.
    const QByteArray& signedList() const { return signedList_; }
    // A listed file's content by its relative path; false for a name that
    // is not listed or cannot be read.
    bool file(const QString& path, QByteArray& content) const;

private:
    QString dir_;
    QByteArray signedList_;
    uint32_t crc_ = 0;
    uint32_t version_ = 0;
    QHash<QString, QString> files_;   // relative path -> absolute path
};

}   // namespace demo

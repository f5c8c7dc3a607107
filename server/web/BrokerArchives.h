// The demo brokers and their trading programs: each program is a zip archive
// holding a tiny shell program, made here byte for byte the same on every
// run, so that the catalogue "Tradeconfig.xml" shipped in the program folder
// can carry each archive's SHA-256. The web side serves them below
// "/trade/".
//
// For tests only (never listed in the shipped catalogue, served only when a
// test turns them on): archives that try to write outside their folder (an
// entry with "..", one with an absolute path, a symbolic link) and one whose
// answer is held back, so that a download can be cancelled while it runs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace demo {

struct BrokerProgram {
    QString catalog;       // catalogue element name
    QString brokerId;
    QString brokerName;
    QString pinyin;
    int id = 0;
    QString name;
    QString url;           // below the download root ("trade/")
    QString exeFile;       // inside the archive
    bool testOnly = false;
};

// The demo catalogue (with the test-only programs when asked).
QList<BrokerProgram> brokerPrograms(bool withTestOnly);
// The archive served at "trade/" + url; empty when there is none.
QByteArray brokerArchive(const QString& url, bool withTestOnly);
// The archive of the program that is held back ("trade/" + this).
QString heldBrokerArchive();
// The absolute path the test-only archive tries to write to.
QString absoluteEntryTarget();
// "Tradeconfig.xml" for a download root (e.g. "http://127.0.0.1:18680/trade/").
QByteArray tradeConfigXml(const QString& root, bool withTestOnly);

}  // namespace demo

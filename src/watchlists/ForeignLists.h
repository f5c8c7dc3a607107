// Watch lists kept by other trading programs on this computer, offered for
// import. Those programs are Windows programs; here they live in Wine
// prefixes under the user's home, and their install folders are found the
// way Windows finds them: in the uninstall keys of the prefix's registry
// file ("system.reg").
//
// Readers (pure functions over bytes; every file size is capped and a
// malformed file gives nothing and a log line):
//   readBlockCodes(bytes)     "*自选*.blk": a 5-byte header, then 16-byte
//                             zero-padded ASCII full codes
//   readBlockNewCodes(bytes)  "ZXG.blk": one code per line; "market#code"
//                             lines map their market number to a prefix,
//                             "0…"/"1…" lines become "SZ…"/"SH…"
//   readStockwayCodes(bytes)  "StockwayStock.ini": section "\SelfSelect",
//                             COUNT groups (at most kMaxIniGroups) named by
//                             "自选股名称<k>", each a comma list of
//                             "market.code" entries
//   findInstallations(home)   the install folder of each program name in
//                             the uninstall keys of every Wine prefix
//   collectForeignLists(home, known)
//                             the lists found, each code known to the
//                             registry (known(code)) once per list
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TExtZXSet {
    QString mstrSourceName;      // the other program's display name
    QString mstrUserName;        // its user, or "通用"
    int miCount = 0;
    QStringList CodeArray;       // full codes
};

namespace foreignzx {

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kMaxIniGroups = 256;
constexpr int kMaxCodesPerList = 5000;

// The three programs, in the order they are searched.
QStringList programNames();

QStringList readBlockCodes(const QByteArray& bytes);
QStringList readBlockNewCodes(const QByteArray& bytes);
QStringList readStockwayCodes(const QByteArray& bytes);

struct TInstallation {
    QString mstrProgram;         // one of programNames()
    QString mstrDisplayName;
    QString mstrFolder;          // local path of the install folder, ends with '/'
};
// Uninstall entries of a Wine registry file whose key names contain one of
// the program names; a Windows path is mapped below driveC.
QList<TInstallation> readUninstallEntries(const QByteArray& systemReg, const QString& driveC);
// The first installation of each program over the Wine prefixes under home
// (".wine" and ".local/share/wineprefixes/*").
QList<TInstallation> findInstallations(const QString& home);

QList<TExtZXSet> collectForeignLists(const QString& home, const std::function<bool(const QString&)>& known);

}  // namespace foreignzx

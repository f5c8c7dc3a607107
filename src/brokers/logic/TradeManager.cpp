/*
 * Reads the shipped broker catalogue and the user's program list, and keeps both in TTradeManager.
 * Checked catalogue data then gives install folders, download addresses and program paths. The
 * constructor parses the catalogue first, because each catalogue entry in the user's list is
 * looked up in it by broker id and program id. Every change to the user's list builds a new list
 * and goes through save. Save writes the whole file and replaces the list and default in memory
 * only after the write succeeded.
 */
#include "brokers/logic/TradeManager.h"

#include "velup/logic/ReleasePath.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

// A program is hand-added exactly when its broker id is the marker id, whatever its other fields
// say.
bool TTradeSoftware::mIsCustom() const { return mstrBrokerID == QLatin1String(kCustomBrokerID); }

// Uses explicit ASCII ranges instead of isLetter, so letters outside A-Z and a-z fail.
bool IsPlainId(const QString& id)
{
    if (id.isEmpty() || id.size() > 32)
        return false;
    for (const QChar c : id)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-'))
            return false;
    return true;
}

// A URL without a host fails outright. QHostAddress of a host name that is not an address literal
// is null and not loopback, so only "localhost", 127.x.x.x or ::1 allow http.
bool IsAllowedDownloadUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    return url.scheme() == u"http" && (url.host() == u"localhost" || QHostAddress(url.host()).isLoopback());
}

namespace {

// The direct child elements in document order; a null element gives an empty list.
QList<QDomElement> children(const QDomElement& e)
{
    QList<QDomElement> out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out.push_back(c);
    return out;
}

// Fills every field even when it returns false, so the caller can log the program's name. The hash
// must be exactly 64 characters, and its round trip through fromHex must equal the lowercased
// text. fromHex skips characters that are not hex digits, so any such character makes the
// comparison fail. For example, "AB…" passes because toHex gives "ab…".
bool readProgram(const QDomElement& e, const TBroker& b, TTradeSoftware& ts)
{
    bool ok = false;
    ts.miID = e.attribute(QStringLiteral("Id")).toInt(&ok);
    ts.mstrBrokerID = b.mstrID;
    ts.mstrBrokerName = b.mstrName;
    ts.mstrName = e.attribute(QStringLiteral("Name"));
    ts.mstrURL = e.attribute(QStringLiteral("Url"));
    ts.mstrExeFile = e.attribute(QStringLiteral("ExeFileName"));
    ts.mstrLogoFile = e.attribute(QStringLiteral("IconIndex"));
    const QByteArray hex = e.attribute(QStringLiteral("Sha256")).toLatin1();
    ts.mSha256 = QByteArray::fromHex(hex);
    return ok && ts.miID >= 0 && velup::isPlainRelativePath(ts.mstrURL) && velup::isPlainRelativePath(ts.mstrExeFile)
           && (ts.mstrLogoFile.isEmpty() || velup::isPlainRelativePath(ts.mstrLogoFile)) && hex.size() == 64
           && ts.mSha256.size() == 32 && ts.mSha256.toHex() == hex.toLower();
}

}   // namespace

// Walks root › InstallPath (PrxUrl) › taStock › catalogue › broker › program. `config` is only
// assigned at the end, so it is untouched when the document does not parse.
bool ParseTradeConfig(QByteArrayView xml, TTradeConfig& config, QString* error)
{
    QDomDocument doc;
    const auto parsed = doc.setContent(xml.toByteArray());
    if (!parsed) {
        if (error)
            *error = QStringLiteral("Tradeconfig.xml is not a document");
        return false;
    }
    TTradeConfig out;
    const QDomElement root = doc.documentElement();
    const QDomElement install = root.firstChildElement(QStringLiteral("InstallPath"));
    QString base = install.attribute(QStringLiteral("PrxUrl"));
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    out.FTradeRoot = QUrl(base);
    // A refused root leaves an invalid URL, so mDownloadUrl gives nothing for any program; a
    // missing root is not logged.
    if (!IsAllowedDownloadUrl(out.FTradeRoot)) {
        if (!base.isEmpty())
            qWarning("Tradeconfig.xml: download root %s refused (https or this machine only)", qPrintable(base));
        out.FTradeRoot = QUrl();
    }
    for (const QDomElement& c : children(install.firstChildElement(QStringLiteral("taStock")))) {
        TBrokerCatalog cat;
        cat.mstrName = c.attribute(QStringLiteral("Name"));
        cat.mstrCaption = c.attribute(QStringLiteral("TradeCatalogName"));
        for (const QDomElement& be : children(c)) {
            TBroker b;
            b.mstrID = be.attribute(QStringLiteral("Id"));
            b.mstrName = be.attribute(QStringLiteral("Name"));
            b.mstrPY = be.attribute(QStringLiteral("pinyin"));
            b.mstrLogoFile = be.attribute(QStringLiteral("IconIndex"));
            // A refused broker is dropped with all its programs. The marker id is refused too, so
            // no catalogue broker can pass for a hand-added program.
            if (!IsPlainId(b.mstrID) || b.mstrID == QLatin1String(kCustomBrokerID)) {
                qWarning("Tradeconfig.xml: broker id %s refused", qPrintable(b.mstrID.left(40)));
                continue;
            }
            for (const QDomElement& pe : children(be)) {
                TTradeSoftware ts;
                if (readProgram(pe, b, ts))
                    b.mSoftwares.push_back(ts);
                else
                    qWarning("Tradeconfig.xml: program %s of %s refused", qPrintable(ts.mstrName.left(40)),
                             qPrintable(b.mstrID));
            }
            // A broker is kept even when none of its programs passed.
            cat.mBrokers.push_back(b);
        }
        out.mBrokerCatalogs.push_back(cat);
    }
    config = std::move(out);
    return true;
}

TTradeManager::TTradeManager(const QString& programDir, const QString& dataDir) : FDataDir(dataDir)
{
    QFile cfg(QDir(programDir).filePath(QStringLiteral("Tradeconfig.xml")));
    QString error;
    // A catalogue that cannot be opened leaves FConfig empty without a warning.
    if (cfg.open(QIODevice::ReadOnly) && !ParseTradeConfig(cfg.readAll(), FConfig, &error))
        qWarning("%s", qPrintable(error));

    QFile custom(mCustomFile());
    QDomDocument doc;
    // An unreadable or malformed user list leaves FCustomTS empty and FDefault at -1.
    if (!custom.open(QIODevice::ReadOnly) || !doc.setContent(&custom))
        return;
    for (const QDomElement& e : children(doc.documentElement())) {
        if (e.tagName() != u"App")
            continue;
        bool ok = false;
        const int id = e.attribute(QStringLiteral("AppID")).toInt(&ok);
        const QString broker = e.attribute(QStringLiteral("BrokerID"));
        if (!ok)
            continue;
        TTradeSoftware ts;
        // A hand-added program is rebuilt from the file's attributes. A catalogue program is
        // copied from the current catalogue, so an entry whose program left the catalogue is
        // skipped here and dropped from the file by the next save.
        if (broker == QLatin1String(kCustomBrokerID)) {
            ts.miID = id;
            ts.mstrBrokerID = broker;
            ts.mstrBrokerName = QStringLiteral("自定义");
            ts.mstrName = e.attribute(QStringLiteral("Name"));
            ts.mstrExeFile = e.attribute(QStringLiteral("FullFileName"));
            ts.mstrLogoFile = QStringLiteral("trade.png");
        } else {
            bool found = false;
            // Only the first match is taken, through `found`; the loops still run to their end.
            for (const TBrokerCatalog& c : FConfig.mBrokerCatalogs)
                for (const TBroker& b : c.mBrokers)
                    for (const TTradeSoftware& s : b.mSoftwares)
                        if (!found && s.mstrBrokerID == broker && s.miID == id) {
                            ts = s;
                            found = true;
                        }
            if (!found)
                continue;
        }
        // A repeated identity is skipped, so the first occurrence wins. When several kept entries
        // are marked Default="1", the last one becomes the default.
        if (mHas(ts))
            continue;
        FCustomTS.push_back(ts);
        if (e.attribute(QStringLiteral("Default")) == u"1")
            FDefault = int(FCustomTS.size()) - 1;
    }
}

QString TTradeManager::mCustomFile() const { return QDir(FDataDir).filePath(QStringLiteral("Tradecustom.xml")); }

QString TTradeManager::mDefaultCaption() const
{
    // Also covers a list that became shorter than a stored default.
    if (FDefault < 0 || FDefault >= FCustomTS.size())
        return QStringLiteral("默认委托");
    const TTradeSoftware& ts = FCustomTS[FDefault];
    return ts.mIsCustom() ? ts.mstrName : ts.mstrBrokerName;
}

int TTradeManager::mIndexOf(const TTradeSoftware& ts) const
{
    for (int i = 0; i < FCustomTS.size(); ++i)
        if (FCustomTS[i].mSameAs(ts))
            return i;
    return -1;
}

bool TTradeManager::mHas(const TTradeSoftware& ts) const { return mIndexOf(ts) >= 0; }

// Only the identity and the default flag are written for catalogue programs; everything else comes
// back from the catalogue on the next start. If writing fails, FCustomTS and FDefault keep their
// old values.
bool TTradeManager::save(const QList<TTradeSoftware>& list, int def)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("TradeCustom"));
    for (int i = 0; i < list.size(); ++i) {
        const TTradeSoftware& ts = list[i];
        w.writeStartElement(QStringLiteral("App"));
        w.writeAttribute(QStringLiteral("BrokerID"), ts.mstrBrokerID);
        w.writeAttribute(QStringLiteral("AppID"), QString::number(ts.miID));
        w.writeAttribute(QStringLiteral("Default"), i == def ? QStringLiteral("1") : QStringLiteral("0"));
        if (ts.mIsCustom()) {
            w.writeAttribute(QStringLiteral("Name"), ts.mstrName);
            w.writeAttribute(QStringLiteral("FullFileName"), ts.mstrExeFile);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    QDir().mkpath(FDataDir);
    QSaveFile f(mCustomFile());
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        qWarning("Cannot write %s: %s", qPrintable(mCustomFile()), qPrintable(f.errorString()));
        return false;
    }
    FCustomTS = list;
    FDefault = def;
    return true;
}

bool TTradeManager::mAddAppNode(const TTradeSoftware& ts, bool bDefault)
{
    if (mHas(ts))
        return false;
    QList<TTradeSoftware> list = FCustomTS;
    list.push_back(ts);
    // The new program becomes the default when asked for or when it is the only one; otherwise the
    // default row stays as it was.
    return save(list, bDefault || list.size() == 1 ? int(list.size()) - 1 : FDefault);
}

bool TTradeManager::mSetDefaultNode(const TTradeSoftware& ts)
{
    const int at = mIndexOf(ts);
    // A program not in the list gives false without writing the file.
    return at >= 0 && save(FCustomTS, at);
}

bool TTradeManager::mDeleteCustom(const TTradeSoftware& ts)
{
    const int at = mIndexOf(ts);
    if (at < 0)
        return false;
    QList<TTradeSoftware> list = FCustomTS;
    list.removeAt(at);
    // For example, with rows A, B, C and default 2 (C), removing B (1) gives default 1, still C.
    // With default 1 and B removed, it gives 0 (A). With default 0 and A removed, it stays 0 (now
    // B). With default 0 and C removed, it stays 0.
    int def = FDefault;
    // The default moves to the previous program when it was removed or lay
    // after the removed row (to the first when the first row went).
    if (def >= at)
        def = qMax(def - 1, 0);
    if (list.isEmpty())
        def = -1;
    return save(list, def);
}

// One more than the highest hand-added id, so 0 for none. Catalogue program ids are ignored, since
// identity also includes the broker id.
int TTradeManager::mGetNewCustomID() const
{
    int id = 0;
    for (const TTradeSoftware& s : FCustomTS)
        if (s.mIsCustom())
            id = qMax(id, s.miID + 1);
    return id;
}

QString TTradeManager::mInstallDir(const TTradeSoftware& ts) const
{
    // Empty for hand-added programs and for ids that could not form a folder name. Otherwise,
    // broker "ABC" and id 7 give <data>/Trade/ABC/7.
    if (ts.mIsCustom() || !IsPlainId(ts.mstrBrokerID) || ts.miID < 0)
        return {};
    return QDir(FDataDir).filePath(QStringLiteral("Trade/%1/%2").arg(ts.mstrBrokerID).arg(ts.miID));
}

QUrl TTradeManager::mDownloadUrl(const TTradeSoftware& ts) const
{
    // The root was checked at parse time, but the resolved URL is checked again before it is
    // returned.
    if (!FConfig.FTradeRoot.isValid() || !velup::isPlainRelativePath(ts.mstrURL))
        return {};
    const QUrl url = FConfig.FTradeRoot.resolved(QUrl(ts.mstrURL));
    return IsAllowedDownloadUrl(url) ? url : QUrl();
}

QString TTradeManager::mProgramPath(const TTradeSoftware& ts, QString* why) const
{
    QString path;
    if (ts.mIsCustom()) {
        path = ts.mstrExeFile;   // chosen by the user
    } else {
        const QString dir = mInstallDir(ts);
        // An empty install folder leaves `path` empty, which fails the check below.
        path = dir.isEmpty() ? QString() : velup::resolveInside(dir, ts.mstrExeFile, why);
    }
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile() || !fi.isExecutable()) {
        // A reason already set, for example by resolveInside, is kept; the generic one is only a
        // fallback.
        if (why && why->isEmpty())
            *why = QStringLiteral("no executable program at ") + path;
        return {};
    }
    return fi.absoluteFilePath();
}

bool TTradeManager::mStartProgram(const TTradeSoftware& ts, QString* why) const
{
    const QString path = mProgramPath(ts, why);
    if (path.isEmpty())
        return false;
    // The working folder matches mProgramPath: the folder of a hand-added file, or the install
    // folder of a catalogue program.
    const QString dir = ts.mIsCustom() ? QFileInfo(path).absolutePath() : mInstallDir(ts);
    if (!QProcess::startDetached(path, {}, dir)) {
        if (why)
            *why = QStringLiteral("cannot start ") + path;
        return false;
    }
    return true;
}

QString TTradeManager::UserDataDir()
{
    // Falls back to ~/.local/share when Qt reports no writable location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Velmora");
}

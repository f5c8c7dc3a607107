/*
 * Opens the configuration documents of the program folder into QDomDocuments and writes them back
 * whole on request. It records for each document whether it was loaded, missing, corrupt or kept
 * only in memory. The kDocs table drives both openDoc and saveDoc by TCfgDoc index, so its rows
 * must stay in the enum's order. Readers walk config.xml, custom.xml and CodeCRCs.xml through the
 * cfgxml helpers and return plain records. Writers change custom.xml or CodeCRCs.xml in memory
 * only and leave saving to the owner; a user file that failed to parse is copied aside before its
 * first save overwrites it.
 */
#include "net/ConfigDocs.h"
#include "net/ConfigAddresses.h"

#include "model/CacheFiles.h"

#include "model/ConfigDocsXml.h"
#include "protocol/Auth.h"
#include "protocol/WireCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>

// Category of every log line in this file, so its output can be switched on or off as one group.
Q_LOGGING_CATEGORY(lcConfig, "velmora.config")

using namespace cfgxml;

namespace {

// One row of kDocs, found by casting a TCfgDoc to its index.
struct TDocInfo {
    const char* file;       // relative to the program folder; nullptr: in memory
    const char* root;       // root element of a new document
    // Only a parse or read failure (Corrupt) sets FKeepAside from this flag; a missing or blank
    // file never does, since there is nothing of the user's to keep.
    bool userData;          // kept aside when unreadable
};

// In the order of TCfgDoc (the opening order).
constexpr TDocInfo kDocs[kCfgDocCount] = {
    {"classdict.xml", "classdict", false},
    {"config.xml", "Configs", false},
    {"custom.xml", "Customs", true},
    {"CD/CodeCRCs.xml", "CodeCRCs", false},
    {"CFG/catalog.dat", "Catalogs", true},
    {nullptr, "StkInfo", false},
    {"CFG/PreAlert.dat", "PreAlerts", true},
};

// Attribute names shared by several readers and writers below.
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kValue = QStringLiteral("value");
const QString kVersion = QStringLiteral("version");

// Builds a document holding only the UTF-8 declaration and the given root element. Missing, blank,
// corrupt and in-memory documents all get one, so readers and customChild always find a document
// element.
QDomDocument emptyDoc(const char* root)
{
    QDomDocument d;
    d.appendChild(d.createProcessingInstruction(QStringLiteral("xml"),
                                                QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    d.appendChild(d.createElement(QString::fromLatin1(root)));
    return d;
}

// Documents are written as UTF-8 whatever their declaration said.
void setUtf8Declaration(QDomDocument& d)
{
    const QDomNode first = d.firstChild();
    const QDomNode decl = d.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
    if (first.isProcessingInstruction() && first.toProcessingInstruction().target() == QLatin1String("xml"))
        d.replaceChild(decl, first);
    else
        d.insertBefore(decl, first);
}

// A name beside `path` that does not exist yet: "x.bad", else "x.bad.<time>".
QString asideName(const QString& path)
{
    // The first free name wins. "x.bad" is tried first; if it is taken, "x.bad.<stamp>" is tried,
    // then "x.bad.<stamp>-2", "-3" and so on. The counter starts at 2 because the plain stamped
    // name counts as the first try.
    QString name = path + QStringLiteral(".bad");
    if (!QFile::exists(name)) return name;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    name = path + QStringLiteral(".bad.") + stamp;
    for (int i = 2; QFile::exists(name); ++i)
        name = path + QStringLiteral(".bad.") + stamp + u'-' + QString::number(i);
    return name;
}

// Each child element of the tag under the config root becomes one record, in document order; the
// "command" and "name" attributes are copied as text.
QList<TCfgCmdRec> readCommands(const QDomDocument& config, const QString& tag)
{
    QList<TCfgCmdRec> out;
    for (const QDomElement& e : childElements(rootChild(config, tag)))
        out.append(TCfgCmdRec{attrInt(e, kId), e.attribute(QStringLiteral("command")), e.attribute(kName)});
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and saving

TConfigDocs::TConfigDocs(const QString& programDir) : FDir(programDir)
{
    // The trailing slash lets every path below be built by plain concatenation with the relative
    // file names of kDocs.
    if (!FDir.endsWith(u'/')) FDir += u'/';
    // Documents open in enum order, which is also the row order of kDocs.
    for (int i = 0; i < kCfgDocCount; ++i) openDoc(TCfgDoc(i));
}

// Static, because it needs only the kDocs table; the in-memory StkInfo row has a null file and
// gives an empty name.
QString TConfigDocs::mDocFileName(TCfgDoc doc)
{
    const char* f = kDocs[size_t(doc)].file;
    return f ? QString::fromLatin1(f) : QString();
}

// PreAlertXML breaks out to the final return, which also answers any value outside the enum.
QDomDocument& TConfigDocs::mDoc(TCfgDoc doc)
{
    switch (doc) {
    case TCfgDoc::TypeXML: return mTypeXML;
    case TCfgDoc::ConfigXML: return mConfigXML;
    case TCfgDoc::CustomXML: return mCustomXML;
    case TCfgDoc::CodeXML: return mCodeXML;
    case TCfgDoc::CatalogXML: return mCatalogXML;
    case TCfgDoc::StkInfoXML: return mStkInfoXML;
    case TCfgDoc::PreAlertXML: break;
    }
    return mPreAlertXML;
}

// Sets the document, its state and its keep-aside flag in every branch. It is called again by
// mReloadConfigXML and mStoreTypeXML, so nothing from an earlier opening may survive.
void TConfigDocs::openDoc(TCfgDoc which)
{
    const size_t i = size_t(which);
    const TDocInfo& info = kDocs[i];
    QDomDocument& doc = mDoc(which);
    // Cleared first so that reopening a file that now reads well does not still copy it aside at
    // the next save.
    FKeepAside[i] = false;
    if (!info.file) {
        doc = emptyDoc(info.root);
        FState[i] = TCfgDocState::InMemory;
        return;
    }
    const QString path = FDir + QString::fromLatin1(info.file);
    // Cleared before reading so that a failed read of classdict.xml leaves mTypeXMLBytes empty
    // rather than holding the previous file's bytes.
    if (which == TCfgDoc::TypeXML) FTypeBytes.clear();

    QFile file(path);
    // An absent file is Missing, not Corrupt, so saveDoc will not try to keep anything aside.
    if (!file.exists()) {
        qCInfo(lcConfig) << info.file << "does not exist; starting with an empty document";
        doc = emptyDoc(info.root);
        FState[i] = TCfgDocState::Missing;
        return;
    }
    QByteArray bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        bytes = file.readAll();
        // A read error after a successful open counts as unreadable too.
        readable = file.error() == QFileDevice::NoError;
    }
    // A file of only whitespace is treated like a missing one rather than a corrupt one, so it is
    // not copied aside.
    if (readable && bytes.trimmed().isEmpty()) {
        qCWarning(lcConfig) << info.file << "is empty; starting with an empty document";
        doc = emptyDoc(info.root);
        FState[i] = TCfgDocState::Missing;
        return;
    }
    QDomDocument parsed;
    QString error;
    int line = 0, column = 0;
    // Three failures lead here: the file cannot be read, the XML does not parse, or it parses
    // without a root element. When the file is unreadable, line and column stay 0 and the file's
    // own error text replaces the parse message.
    if (!readable || !parsed.setContent(bytes, &error, &line, &column) || parsed.documentElement().isNull()) {
        if (!readable) error = file.errorString();
        qCWarning(lcConfig).noquote() << QStringLiteral("%1 cannot be read (%2, line %3, column %4); "
                                                        "starting with an empty document")
                                             .arg(QString::fromLatin1(info.file), error)
                                             .arg(line)
                                             .arg(column);
        doc = emptyDoc(info.root);
        FState[i] = TCfgDocState::Corrupt;
        // Only the user files (custom.xml, catalog.dat, PreAlert.dat) are marked; config.xml,
        // classdict.xml and CodeCRCs.xml are simply rebuilt empty.
        FKeepAside[i] = info.userData;
        return;
    }
    setUtf8Declaration(parsed);
    doc = parsed;
    FState[i] = TCfgDocState::Loaded;
    // The raw bytes are kept only after a successful parse, for the class-dictionary parser.
    if (which == TCfgDoc::TypeXML) FTypeBytes = bytes;
}

// Returns false without writing for the in-memory document and when the aside copy or the write
// fails.
bool TConfigDocs::saveDoc(TCfgDoc which)
{
    const size_t i = size_t(which);
    const TDocInfo& info = kDocs[i];
    if (!info.file) return false;
    const QString path = FDir + QString::fromLatin1(info.file);
    // The aside copy is made only while the unreadable file still exists. If the copy fails the
    // save is refused, so the user's original is never overwritten without a kept copy.
    if (FKeepAside[i] && QFile::exists(path)) {
        // The file could not be read at start: keep what the user had.
        const QString aside = asideName(path);
        if (!QFile::copy(path, aside)) {
            qCCritical(lcConfig) << info.file << "could not be read and cannot be kept aside as" << aside
                                 << "; it is not replaced";
            return false;
        }
        qCWarning(lcConfig) << "the unreadable" << info.file << "is kept as" << aside;
    }
    // Cleared before the write, so one aside copy is made per opening even if this write fails and
    // the save is tried again.
    FKeepAside[i] = false;
    if (!cache::writeWholeFile(path, mDoc(which).toByteArray(1))) return false;
    // After a successful write the file matches the document, so Missing or Corrupt becomes
    // Loaded.
    if (FState[i] != TCfgDocState::Loaded) FState[i] = TCfgDocState::Loaded;
    return true;
}

bool TConfigDocs::mSaveOnExit()
{
    // Both saves run before the results are combined, so a failed custom.xml save does not skip
    // CodeCRCs.xml; true only when both succeed.
    const bool custom = mSaveCustomXML();
    const bool codes = mSaveCodeXML();
    return custom && codes;
}

bool TConfigDocs::mStoreTypeXML(const QByteArray& bytes)
{
    // On a write failure the old document and FTypeBytes stay as they were. On success the file is
    // reopened, so mTypeXML and mTypeXMLBytes reflect exactly what was written.
    const QString path = FDir + mDocFileName(TCfgDoc::TypeXML);
    if (!cache::writeWholeFile(path, bytes)) return false;
    openDoc(TCfgDoc::TypeXML);
    return true;
}

// ---------------------------------------------------------------------------
// config.xml

QList<TSERVADDR> TConfigDocs::mReadServerAddresses() const { return ReadServerAddresses(mConfigXML); }
TWebAddresses TConfigDocs::mReadWebAddresses() const { return ReadWebAddresses(mConfigXML); }

QList<TSERVADDR> ReadServerAddresses(const QDomDocument& config)
{
    QList<TSERVADDR> out;
    for (const QDomElement& e : childElements(rootChild(config, QStringLiteral("SrvAddr")))) {
        const QString ip = e.attribute(QStringLiteral("ip")).trimmed();
        const int port = attrInt(e, QStringLiteral("port"), -1);
        const bool ipOk = !ip.isEmpty() && ip.size() <= 31
                          && std::all_of(ip.begin(), ip.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
        if (!ipOk || port < 1 || port > 65535) {
            qCWarning(lcConfig) << "server address" << ip << port << "is not usable and is skipped";
            continue;
        }
        TSERVADDR a;
        const QByteArray host = ip.toLatin1();
        std::memcpy(a.m_szSerIp, host.constData(), size_t(host.size()));
        a.m_nPort = uint16_t(port);
        out.append(a);
    }
    return out;
}

TWebAddresses ReadWebAddresses(const QDomDocument& config)
{
    // Each tag maps to a member pointer of TWebAddresses. Only the first child element with that
    // tag under "URLs" is read, its text trimmed. A tag that is absent leaves its field empty.
    TWebAddresses w;
    const struct {
        const char* tag;
        QString TWebAddresses::*field;
    } names[] = {
        {"Home", &TWebAddresses::FWebHome},
        {"Close", &TWebAddresses::FWebClose},
        {"UserCenter", &TWebAddresses::FUserHome},
        {"QQLogin", &TWebAddresses::FQQLogURL},
        {"F10", &TWebAddresses::FF10Home},
        {"IdxF10", &TWebAddresses::FIdxF10Home},
        {"FundF10", &TWebAddresses::FFundF10Home},
        {"BundF10", &TWebAddresses::FBundF10Home},
        {"MarketF10", &TWebAddresses::FMarketF10Home},
        {"NewsInfoList", &TWebAddresses::FNewsInfoListRoot},
        {"StkInfoList", &TWebAddresses::FStkInfoListRoot},
        {"OilInfoList", &TWebAddresses::FOilInfoListRoot},
        {"ForeignExchangeInfoList", &TWebAddresses::FForeignExchangeInfoListRoot},
        {"GoldInfoList", &TWebAddresses::FGoldInfoListRoot},
        {"SilverInfoList", &TWebAddresses::FSilverInfoListRoot},
        {"CopperInfoList", &TWebAddresses::FCopperInfoListRoot},
        {"AluminumInfoList", &TWebAddresses::FAluminumInfoListRoot},
        {"GoodsFuturesInfoList", &TWebAddresses::FGoodsFuturesInfoListRoot},
        {"StockFuturesInfoList", &TWebAddresses::FStockFuturesInfoListRoot},
        {"ForeignStockInfoList", &TWebAddresses::FForeignStockInfoListRoot},
        {"FundInfoList", &TWebAddresses::FFundInfoListRoot},
        {"DebenturesInfoList", &TWebAddresses::FDebenturesInfoListRoot},
        {"PopInfo", &TWebAddresses::FPopInfoRoot},
        {"QuickKey", &TWebAddresses::FQuickKeyUrl},
        {"HistoryMine", &TWebAddresses::FHistoryMineURL},
        {"CurrentMine", &TWebAddresses::FCurrentMineURL},
        {"Download", &TWebAddresses::FDownloadURL},
        {"Roll", &TWebAddresses::FRollURL},
    };
    const QDomElement urls = rootChild(config, QStringLiteral("URLs"));
    for (const auto& n : names) {
        const QDomElement e = urls.firstChildElement(QString::fromLatin1(n.tag));
        if (!e.isNull()) w.*n.field = e.text().trimmed();
    }
    // An "Info" whose id lies within the list built so far is inserted at that position; any other
    // id is appended. Example: ids 5 then 0 give [id 0, id 5], because 5 is appended to the empty
    // list and 0 is then inserted at the front. A missing id is stored as -1.
    for (const QDomElement& e : childElements(urls, QStringLiteral("Info"))) {
        const int at = attrInt(e, kId);
        TUrlRec rec{e.text().trimmed(), e.attribute(kName), e.hasAttribute(kId) ? at : -1};
        if (at >= 0 && at < w.FInfoURLs.size()) w.FInfoURLs.insert(at, std::move(rec));
        else w.FInfoURLs.append(std::move(rec));
    }
    return w;
}

TListTabsConfig TConfigDocs::mReadListTabs() const
{
    TListTabsConfig out;
    for (const QDomElement& t : childElements(rootChild(mConfigXML, QStringLiteral("PLTabs")))) {
        TPLTabDef tab;
        tab.mstrName = t.attribute(kName);
        const int kind = attrInt(t, QStringLiteral("type"));
        // Any "type" other than the plate and oil values becomes pltkNormal.
        tab.meKind = kind == pltkPlate ? pltkPlate : kind == pltkOil ? pltkOil : pltkNormal;
        // Each child contributes its "csID" in document order; the securities model resolves these
        // ids later.
        for (const QDomElement& c : childElements(t)) tab.mSetIDs.append(attrUInt(c, QStringLiteral("csID")));
        out.mTabs.append(std::move(tab));
    }
    for (const QDomElement& t : childElements(rootChild(mConfigXML, QStringLiteral("PLTabs2")))) {
        TPLTab2Def tab;
        tab.mstrName = t.attribute(kName);
        for (const QDomElement& c : childElements(t))
            tab.mItems.append(TPLTabObj{attrUInt(c, QStringLiteral("csID")), c.attribute(kName)});
        out.mTabs2.append(std::move(tab));
    }
    return out;
}

QList<TClsRightMnuRec> TConfigDocs::mReadClassRightMenu() const
{
    QList<TClsRightMnuRec> out;
    // "type" is clamped into a byte: 300 gives 255 and -4 gives 0.
    for (const QDomElement& e : childElements(rootChild(mConfigXML, QStringLiteral("ClassRightMenu"))))
        out.append(TClsRightMnuRec{attrInt(e, kId), e.attribute(kName),
                                   uint8_t(std::clamp(attrInt(e, QStringLiteral("type")), 0, 255))});
    return out;
}

QList<TCfgCmdRec> TConfigDocs::mReadHotkeys() const { return readCommands(mConfigXML, QStringLiteral("Hotkeys")); }

QList<TCfgCmdRec> TConfigDocs::mReadFormulas() const { return readCommands(mConfigXML, QStringLiteral("Formulas")); }

QDomElement TConfigDocs::GetCommIndexNode() const { return rootChild(mConfigXML, QStringLiteral("CommIndex")); }

// The check is for the attribute's presence, so PasswordSalt="" yields an empty salt rather than
// the protocol default.
QString TConfigDocs::mPasswordSalt() const
{
    const QDomElement login = rootChild(mConfigXML, QStringLiteral("Login"));
    return login.hasAttribute(QStringLiteral("PasswordSalt")) ? login.attribute(QStringLiteral("PasswordSalt"))
                                                             : QString::fromLatin1(wire::kDefaultPasswordSalt);
}

QList<TCommIndexRec> TConfigDocs::mReadCommIndex() const
{
    QList<TCommIndexRec> out;
    for (const QDomElement& e : childElements(GetCommIndexNode()))
        out.append(TCommIndexRec{e.attribute(QStringLiteral("Name")), e.attribute(QStringLiteral("Title"))});
    return out;
}

// ---------------------------------------------------------------------------
// custom.xml

QDomElement TConfigDocs::customChild(const QString& tag, bool create)
{
    // Returns a null element when the child is absent and create is false. When created, the root
    // is also made first if the document has none, and the new element is appended as the root's
    // last child.
    QDomElement e = rootChild(mCustomXML, tag);
    if (e.isNull() && create) {
        QDomElement root = mCustomXML.documentElement();
        if (root.isNull()) {
            root = mCustomXML.createElement(QString::fromLatin1(kDocs[size_t(TCfgDoc::CustomXML)].root));
            mCustomXML.appendChild(root);
        }
        e = mCustomXML.createElement(tag);
        root.appendChild(e);
    }
    return e;
}

// The attribute names must match those mWriteUser writes; a missing "User" element gives empty
// texts.
TStoredLogin TConfigDocs::mReadUser() const
{
    const QDomElement u = rootChild(mCustomXML, QStringLiteral("User"));
    TStoredLogin s;
    s.mstrID = u.attribute(QStringLiteral("ID"));
    s.mstrWD = u.attribute(QStringLiteral("WD"));
    s.mbRemember = attrBool(u, QStringLiteral("IsRemeber"));
    s.mbAutoLogin = attrBool(u, QStringLiteral("IsAutoLogin"));
    return s;
}

void TConfigDocs::mWriteUser(const TStoredLogin& user)
{
    QDomElement u = customChild(QStringLiteral("User"), true);
    u.setAttribute(QStringLiteral("ID"), user.mstrID);
    u.setAttribute(QStringLiteral("WD"), user.mstrWD);
    u.setAttribute(QStringLiteral("IsRemeber"), boolText(user.mbRemember));
    u.setAttribute(QStringLiteral("IsAutoLogin"), boolText(user.mbAutoLogin));
}

void TConfigDocs::mSetAutoLogin(bool bAuto)
{
    customChild(QStringLiteral("User"), true).setAttribute(QStringLiteral("IsAutoLogin"), boolText(bAuto));
}

QDomElement TConfigDocs::GetZXGsNode(bool create) { return customChild(QStringLiteral("ZXGs"), create); }

QDomElement TConfigDocs::GetImportZXNode(bool create) { return customChild(QStringLiteral("ImportZX"), create); }

namespace {
// Both the lookup and the record go through this mapping, so an empty user name and "guest" match
// the same entry.
QString importName(const QString& userName)
{
    return userName.isEmpty() ? QStringLiteral("guest") : userName;
}
}  // namespace

bool TConfigDocs::mGetEnteredZX(const QString& userName) const
{
    const QDomElement node = rootChild(mCustomXML, QStringLiteral("ImportZX"));
    return !childWithAttr(node, QStringLiteral("Item"), QStringLiteral("UserName"), importName(userName)).isNull();
}

void TConfigDocs::mSetEnteredZX(const QString& userName)
{
    // Checked first so each user name is recorded only once; "ImportZX" is created on the first
    // record.
    if (mGetEnteredZX(userName)) return;
    QDomElement item = mCustomXML.createElement(QStringLiteral("Item"));
    item.setAttribute(QStringLiteral("UserName"), importName(userName));
    GetImportZXNode(true).appendChild(item);
}

QList<TStockTagRec> TConfigDocs::mReadStockTags() const
{
    QList<TStockTagRec> out;
    // Only "tag" children are read; other children of "StockTags" are ignored.
    for (const QDomElement& e : childElements(rootChild(mCustomXML, QStringLiteral("StockTags")), QStringLiteral("tag")))
        out.append(TStockTagRec{e.attribute(QStringLiteral("code")), attrInt(e, kId)});
    return out;
}

void TConfigDocs::mSetTagInXML(const QString& fullCode, int iTag)
{
    const QString kTag = QStringLiteral("tag");
    const QString kCode = QStringLiteral("code");
    // "StockTags" is created only when a tag is being set, so removing a tag from a document
    // without that element changes nothing.
    QDomElement tags = customChild(QStringLiteral("StockTags"), iTag != -1);
    if (tags.isNull()) return;
    if (iTag == -1) {
        // Every child of the security goes (there should be one).
        for (QDomElement e = childWithAttr(tags, kTag, kCode, fullCode); !e.isNull(); e = childWithAttr(tags, kTag, kCode, fullCode))
            tags.removeChild(e);
        return;
    }
    // An existing entry for the code is updated in place, so repeated calls keep one entry per
    // security.
    QDomElement e = childWithAttr(tags, kTag, kCode, fullCode);
    if (e.isNull()) {
        e = mCustomXML.createElement(kTag);
        tags.appendChild(e);
    }
    e.setAttribute(kId, iTag);
    e.setAttribute(kCode, fullCode);
}

TCRCCache TConfigDocs::mReadCRCs() const
{
    const QDomElement crcs = rootChild(mCustomXML, QStringLiteral("CRCs"));
    auto value = [&](const char* tag) { return attrUInt(crcs.firstChildElement(QString::fromLatin1(tag)), kValue); };
    auto version = [&](const char* tag) { return attrUInt(crcs.firstChildElement(QString::fromLatin1(tag)), kVersion); };
    TCRCCache c;
    // Both 16-bit CRCs are narrowed from the attribute's unsigned value; any higher bits are
    // dropped.
    c.mwTypeXmlCRC = uint16_t(value("TypeXmlCRC"));
    c.mwMarketBaseCRC = uint16_t(value("MarketBaseCRC"));
    c.mcFinanceCRC = value("FinanceCRC");
    c.mcFinanceVer = version("FinanceCRC");
    c.mcPowerCRC = value("PowerCRC");
    c.mcPowerVer = version("PowerCRC");
    c.mcRollCRC = value("RollCRC");
    c.mcRollVer = version("RollCRC");
    return c;
}

// With a null version pointer only "value" is written, and an existing "version" attribute stays
// as it was.
void TConfigDocs::setCRC(const QString& tag, uint32_t value, const uint32_t* version)
{
    QDomElement crcs = customChild(QStringLiteral("CRCs"), true);
    QDomElement e = crcs.firstChildElement(tag);
    if (e.isNull()) {
        e = mCustomXML.createElement(tag);
        crcs.appendChild(e);
    }
    e.setAttribute(kValue, QString::number(value));
    if (version) e.setAttribute(kVersion, QString::number(*version));
}

// The 16-bit CRCs widen to the shared 32-bit writer and carry no version.
void TConfigDocs::mSetTypeXmlCRC(uint16_t crc) { setCRC(QStringLiteral("TypeXmlCRC"), crc, nullptr); }
void TConfigDocs::mSetMarketBaseCRC(uint16_t crc) { setCRC(QStringLiteral("MarketBaseCRC"), crc, nullptr); }
void TConfigDocs::mSetFinanceCRC(uint32_t crc, uint32_t version) { setCRC(QStringLiteral("FinanceCRC"), crc, &version); }
void TConfigDocs::mSetPowerCRC(uint32_t crc, uint32_t version) { setCRC(QStringLiteral("PowerCRC"), crc, &version); }
void TConfigDocs::mSetRollCRC(uint32_t crc, uint32_t version) { setCRC(QStringLiteral("RollCRC"), crc, &version); }

QDomElement TConfigDocs::GetCSSNode() const { return rootChild(mCustomXML, QStringLiteral("CSS")); }

bool TConfigDocs::mSetCSSPlateNames(const QString& className, const QString& plateNames)
{
    QString target;
    // "地域" is accepted as another name for the condition "地区"; any other class name returns false
    // before the document is searched.
    if (className == QStringLiteral("行业") || className == QStringLiteral("概念")) target = className;
    else if (className == QStringLiteral("地域") || className == QStringLiteral("地区")) target = QStringLiteral("地区");
    else return false;

    const QString kNameAttr = QStringLiteral("Name");
    QDomElement range;
    // Only the first category named "范围" is searched, even if several exist.
    for (const QDomElement& c : childElements(GetCSSNode()))
        if (c.attribute(kNameAttr) == QStringLiteral("范围")) {
            range = c;
            break;
        }
    // A QDomElement copy refers to the same node, so setting the attribute on this loop copy
    // changes the document itself.
    for (QDomElement c : childElements(range))
        if (c.attribute(kNameAttr) == target) {
            c.setAttribute(QStringLiteral("Content"), plateNames);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// CD/CodeCRCs.xml

QMap<int, uint32_t> TConfigDocs::mReadCodeCRCs() const
{
    QMap<int, uint32_t> out;
    // Children with no id (read as -1) or an id outside 0-255 are skipped. With duplicate ids the
    // later child wins, because QMap::insert replaces the earlier value.
    for (const QDomElement& e : childElements(mCodeXML.documentElement())) {
        const int exc = attrInt(e, kId, -1);
        if (exc < 0 || exc > 255) continue;
        out.insert(exc, attrUInt(e, kValue));
    }
    return out;
}

void TConfigDocs::mSetCodeCRC(int iExc, uint32_t crc)
{
    // The same 0-255 range as mReadCodeCRCs, so every value written can be read back.
    if (iExc < 0 || iExc > 255) {
        qCWarning(lcConfig) << "no code-table CRC is kept for exchange" << iExc;
        return;
    }
    QDomElement root = mCodeXML.documentElement();
    QDomElement e;
    // The first child with the id is updated; only when none exists is a new <CRC id="..."/>
    // appended. The value is written in decimal.
    for (const QDomElement& c : childElements(root))
        if (attrInt(c, kId, -1) == iExc) {
            e = c;
            break;
        }
    if (e.isNull()) {
        e = mCodeXML.createElement(QStringLiteral("CRC"));
        e.setAttribute(kId, iExc);
        root.appendChild(e);
    }
    e.setAttribute(kValue, QString::number(crc));
}


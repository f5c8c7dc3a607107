/*
 * Connects the client to the quote server and runs the start-up synchronisation that follows. It
 * picks server addresses, sends requests built by wire:: in FAskBuf, and hands each answer by
 * command type to a handler that stores files and CRCs through FDocs and FRegistry and reports to
 * FDisplay. Start-up is a chain in which each answer asks the next step: classification file,
 * market base, each exchange's code table, finance file, power file, plate classes, stock plates,
 * and then, for a named user, the catalog and watch-list downloads. FStatus bit flags record the
 * finished steps. A 30-second watchdog re-asks whichever step stalled, and gives up after
 * kWatchdogGiveUpTicks ticks without progress.
 */
#include "net/DataService.h"

#include "model/VelupUtils.h"
#include "protocol/Auth.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

// Watchdog tick period; giving up takes kWatchdogGiveUpTicks of these ticks in a row with no
// progress.
constexpr int kWatchdogIntervalMs = 30000;
// At most this many addresses go into the block given to FNet.connect, counted from a rotating
// start index.
constexpr int kMaxAddresses = 3;
// Hint shown through mDispInitFailed when the watchdog gives up.
const char kInitFailedHint[] = "未能成功获取市场品种信息";

QString cleanProgramDir(const QString& dir)
{
    // An empty programDir falls back to the executable's directory. absolutePath resolves a
    // relative directory once, at construction, so every later mPath builds on the same base.
    QString d = dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
    return QDir(d).absolutePath();
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

TDataService::TDataService(const QString& programDir, const QString& netLibrary, QObject* parent)
    : QObject(parent),
      FProgramDir(cleanProgramDir(programDir)),
      FNet(netLibrary.isEmpty() ? FProgramDir + QStringLiteral("/libNetDLL.so") : netLibrary)
{
    // dsLoadLocal starts set, so the first mInitial reads the local caches before anything is
    // asked of the server.
    FStatus = dsLoadLocal;
    // Only the interval is set here; restartWatchdog starts the timer once code tables are asked.
    FCodeTableTimerObj.setInterval(kWatchdogIntervalMs);
    connect(&FCodeTableTimerObj, &QTimer::timeout, this, &TDataService::CodeTableTimerTimer);

    FDocs = std::make_unique<TConfigDocs>(FProgramDir);

    // The address block has the fixed wire size; mFillAddrBlock zeroes and refills it in place and
    // never resizes it.
    mpAddr = QByteArray(int(wire::kMulServAddrSize), '\0');
    // OR 1 keeps the xorshift state nonzero; a zero state would stay zero forever and always pick
    // address 0.
    FRandState = QRandomGenerator::system()->generate() | 1u;

    // The provider captures this; the destructor clears it before the members it reads are
    // destroyed.
    TVelupUtils::SetExcIndexProvider([this](uint16_t prefix) { return FRegistry.mGetExcIndex(prefix); });
    TNetBinding::setReceiver(this);
    // Server and web addresses are read as soon as the docs exist, so mConnect works before any
    // mInitial.
    mBeforeInit();
}

TDataService::~TDataService()
{
    // Unregistered before any saving or disconnecting, so the binding no longer points at this
    // object during teardown.
    TNetBinding::setReceiver(nullptr);
    TVelupUtils::SetExcIndexProvider({});
    FDocs->mSaveOnExit();
    // Alerts and catalog are saved only if they were loaded in this session, so state that was
    // never loaded is not written back.
    if (FAlertsLoaded) mSavePreAlertToXml();
    if (FCtlgLoaded) mSaveCtlgToXML();
    mDisconnect();
}

void TDataService::mBeforeInit()
{
    // Runs again in loadLocalFiles after the configuration is reloaded, so the address lists
    // follow the reloaded document.
    FAllAddr = FDocs->mReadServerAddresses();
    FWeb = FDocs->mReadWebAddresses();
}

QString TDataService::mPath(const QString& relative) const
{
    return FProgramDir + QLatin1Char('/') + relative;
}

bool TDataService::writeProgramFile(const QString& relative, QByteArrayView bytes)
{
    // An empty name would resolve to the program directory itself, so it is refused.
    if (relative.isEmpty()) return false;
    if (!cache::writeWholeFile(mPath(relative), bytes)) {
        qWarning("Could not write %s", qPrintable(relative));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Connection

void TDataService::mSeedAddressRotation(quint32 seed)
{
    // Lets a test fix the rotation; OR 1 keeps the state nonzero, e.g. seed 0 becomes 1.
    FRandState = seed | 1u;
}

void TDataService::mConnect()
{
    if (FAllAddr.isEmpty()) {
        mpAddr.fill('\0');
        qWarning("No quote server is configured");
        return;
    }
    // xorshift: a private generator so that the rotation can be fixed in tests.
    FRandState ^= FRandState << 13;
    FRandState ^= FRandState >> 17;
    FRandState ^= FRandState << 5;
    // The state modulo the address count picks the start: with 5 addresses and a state of 12, the
    // block holds addresses 2, 3 and 4.
    FNet.connect(mFillAddrBlock(int(FRandState % uint32_t(FAllAddr.size()))));
}

QList<TSERVADDR> TDataService::mFillAddrBlock(int start)
{
    // Zeroed first, so a shorter list leaves no addresses from an earlier call.
    mpAddr.fill('\0');
    QList<TSERVADDR> order;
    const int count = int(FAllAddr.size());
    if (count == 0) return order;
    const int n = std::min(count, kMaxAddresses);
    // Wraps around the list: with 2 addresses and start 1 the order is 1, 0. n never exceeds the
    // count, so no address appears twice.
    for (int i = 0; i < n; ++i) order.append(FAllAddr[(start + i) % count]);
    auto* block = reinterpret_cast<uint8_t*>(mpAddr.data());
    // Fills the TMULSERVADDR layout inside mpAddr: the count through wire::st32, then the
    // addresses copied raw at their field offset.
    wire::st32(block + offsetof(TMULSERVADDR, m_nNum), uint32_t(n));
    std::memcpy(block + offsetof(TMULSERVADDR, m_ServAddr), order.constData(), size_t(n) * sizeof(TSERVADDR));
    return order;
}

void TDataService::mDisconnect()
{
    // The watchdog is stopped first, so no re-ask is made on a closed link.
    stopWatchdog();
    FNet.disconnect();
    FStatus &= ~dsClearedByDisconnect;
}

void TDataService::mSend()
{
    // An empty buffer means the last build failed. Clearing it after each ask keeps a later call
    // from sending it twice.
    if (FAskBuf.isEmpty()) return;
    FNet.ask(FAskBuf.data());
    FAskBuf.clear();
}

bool TDataService::event(QEvent* e)
{
    const int t = int(e->type());
    // Network events arrive as custom QEvents whose types lie in the range Data..NoServer; they
    // are handled here and consumed, and all other events go to QObject.
    if (t >= int(TNetEvent::Data) && t <= int(TNetEvent::NoServer)) {
        mHandleNetEvent(static_cast<const TNetEvent&>(*e));
        return true;
    }
    return QObject::event(e);
}

void TDataService::mHandleNetEvent(const TNetEvent& ev)
{
    switch (int(ev.type())) {
    case int(TNetEvent::Data): {
        const QByteArray& msg = ev.payload();
        mProcessData(reinterpret_cast<const uint8_t*>(msg.constData()), size_t(msg.size()));
        break;
    }
    case int(TNetEvent::Connected):
        onConnected(ev.servAddr());
        break;
    case int(TNetEvent::Lost):
        onConnectionLost();
        break;
    default:
        break;   // no server reachable: the login's connect time-out reports it
    }
}

void TDataService::onConnected(const TSERVADDR& addr)
{
    FStatus |= dsConnected;
    FAddrConnected = addr;
}

void TDataService::onConnectionLost()
{
    // A loss reported before any Connected event is ignored.
    if (!(FStatus & dsConnected)) return;
    // A running login is cancelled by the login window itself.
    if (!(FStatus & dsLogging)) mDisconnect();
    // The display is told in both cases, including during a login.
    FDisplay->mDispConnectionLost();
}

// ---------------------------------------------------------------------------
// Account

void TDataService::SetmUserInfo(const TUserInfo& info)
{
    // Auth.dat gets two lines: the encoded token, empty when no user name is set, then the trimmed
    // name.
    FUserInfo = info;
    const QString name = info.strUserName.trimmed();
    QString tokenLine;
    if (!name.isEmpty()) {
        QString token;
        // mAuth reads FUserInfo, which is why FUserInfo is assigned above before the token is
        // made.
        mAuth(token);
        tokenLine = TVelupUtils::StrEncode(token);
    }
    QSaveFile f(mPath(QStringLiteral("Auth.dat")));
    // QSaveFile writes to a temporary file and replaces Auth.dat only on commit, so a failed write
    // leaves the previous file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write((tokenLine + QLatin1Char('\n') + name + QLatin1Char('\n')).toUtf8()) < 0
        || !f.commit())
        qWarning("Could not write Auth.dat");
}

bool TDataService::mAuth(QString& token) const
{
    token.clear();
    // A blank user name gives an empty token and false; the caller then writes an empty token
    // line.
    if (FUserInfo.strUserName.trimmed().isEmpty()) return false;
    token = wire::webAuthToken(FUserInfo.strUserName, FUserInfo.strUserPass);
    return true;
}

void TDataService::mAskLogin(const QString& strUserName, const QString& strUserPwd)
{
    // Every mAsk method follows this pattern of building and then sending: a failed build sends
    // nothing and reports no error.
    if (wire::buildLoginRequest(FAskBuf, wire::clientAddress(u"127.0.0.1"), strUserName, strUserPwd,
                                wire::ownClientVersion()))
        mSend();
}

QString TDataService::mPasswordDigest(const QString& password) const
{
    // Salted with the docs' salt; registration and password reset both send their password in this
    // digest form.
    return wire::passwordDigest(password, FDocs->mPasswordSalt());
}

void TDataService::mAskRegister(const QString& strUserName, const QString& strUserPwd, const QString& strMobile,
                                const QString& strMail, const QString& strNick, uint8_t bySex, uint32_t cBirth,
                                uint32_t cRefer)
{
    wire::RegisterForm f;
    f.clientAddress = wire::clientAddress(u"127.0.0.1");
    f.userName = strUserName;
    f.passwordDigest = mPasswordDigest(strUserPwd);
    f.mobile = strMobile;
    f.email = strMail;
    f.nickName = strNick;
    f.sex = bySex;
    f.birth = cBirth;
    f.refer = cRefer;
    if (wire::buildRegisterRequest(FAskBuf, f)) mSend();
}

void TDataService::mAskAccUsed(uint8_t byType, const QString& strKey)
{
    if (wire::buildAccountUsedRequest(FAskBuf, byType, strKey)) mSend();
}

void TDataService::mAskGetCode(uint8_t byType, const QString& strKey)
{
    if (wire::buildVerifyCodeRequest(FAskBuf, byType, strKey)) mSend();
}

void TDataService::mAskResetPassByKey(uint8_t byType, const QString& strKey, const QString& strNewPass, uint32_t cCode)
{
    if (wire::buildResetPasswordRequest(FAskBuf, byType, strKey, cCode, mPasswordDigest(strNewPass))) mSend();
}

// 34011 availability, 34012 registration, 34017 verification code.
void TDataService::onAccountResult(const wire::Message& m)
{
    wire::ResultAnswer a;
    if (!wire::readResult(m, a)) return;
    switch (m.head.m_wCmdType) {
    // For availability answers, the low byte of m_nExpandInfo is passed to the display as the
    // type.
    case wire::cmdAccUsed: FDisplay->mDispAccUsed(int(m.head.m_nExpandInfo & 0xFF), a.result); break;
    case wire::cmdRegister: FDisplay->mDispRegister(a.result); break;
    case wire::cmdGetCode: FDisplay->mDispGetCode(a.result); break;
    default: break;
    }
}

// 34020: password reset.
void TDataService::onResetPass(const wire::Message& m)
{
    wire::ResetPassAnswer a;
    if (!wire::readResetPass(m, a)) return;
    FDisplay->mDispResetPassByKey(a.result, a.text);
}

// ---------------------------------------------------------------------------
// Dispatcher

void TDataService::mProcessData(const uint8_t* pData, size_t nLen)
{
    wire::Message m;
    // Null data, or a message that parseMessage rejects, is dropped without notice.
    if (!pData || !wire::parseMessage(pData, nLen, m)) return;
    switch (m.head.m_wCmdType) {
    case wire::cmdError:
        // Error answers are only logged; no pending step is told.
        qDebug("%s", wire::kErrorAnswerText);
        break;
    case wire::cmdTypeXML: onTypeXML(m); break;
    case wire::cmdMarketInfo: onMarketInfo(m); break;
    case wire::cmdCodeTable: onCodeTable(m); break;
    case wire::cmdReInit: onReInit(m); break;
    case wire::cmdFile: onFile(m); break;
    case wire::cmdPlankSubClass: onPlankSubClass(m); break;
    case wire::cmdMktStkPlank: onMktStkPlank(m); break;
    case wire::cmdLogin: onLogin(m); break;
    case wire::cmdDownloadGroup: onDownloadGroup(m); break;
    case wire::cmdAccUsed:
    case wire::cmdRegister:
    case wire::cmdGetCode: onAccountResult(m); break;
    case wire::cmdResetPass: onResetPass(m); break;
    case wire::cmdDynaInfo: onDynaInfo(m); break;
    // Both list answers share the price-list handler.
    case wire::cmdTypeList:
    case wire::cmdPlankMemberList: onPriceList(m); break;
    case wire::cmdCommTypeList: onCommTypeList(m); break;
    case wire::cmdStkPlank: onStkPlank(m); break;
    case wire::cmdTrend: onTrend(m); break;
    case wire::cmdKLine: onKLine(m); break;
    case wire::cmdCJMX: onCJMX(m); break;
    case wire::cmdMktDynaInfo: onMktDyna(m); break;
    case wire::cmdMktCurStat: onMktCurStat(m); break;
    case wire::cmdCommDayStat: onCommDayStat(m); break;
    case wire::cmdCommMulDayStat: onMulDayStat(m); break;
    case wire::cmdMktIndexOfUp: onIndexOfUp(m); break;
    case wire::cmdShortNotice: onShortNotice(m); break;
    case wire::cmdHistoryMine: onHistoryMine(m); break;
    case wire::cmdCurMine: onCurMine(m); break;
    case wire::cmdUploadGroup: onUploadGroup(m); break;
    case wire::cmdNotice: onNotice(m); break;
    case wire::cmdTradeLogin: case wire::cmdTradeJoin: case wire::cmdTradeSubmit:
    case wire::cmdTradeCancel: case wire::cmdTradeQuery: onTrade(m); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Start-up synchronisation

void TDataService::mInitial()
{
    // Prime indexes are reset on every round, including the second round that onMarketInfo starts.
    FRegistry.mResetPrimeIndexes();
    // Local files are loaded only while dsLoadLocal is set: at start-up, and again after onTypeXML
    // or onMarketInfo has stored a new file.
    if (FStatus & dsLoadLocal) {
        if (mCanBreakInit()) return;
        loadLocalFiles();
        if (mCanBreakInit()) return;
    }
    if (mCanBreakInit()) return;
    mLoadCtlg();
    // Marks the catalog as loaded, so the destructor saves it.
    FCtlgLoaded = true;
    mLoadZXGs();
    // Starts the server chain by asking for the classification file with the held CRC.
    mAskTypeXML();
}

void TDataService::loadLocalFiles()
{
    TClassDict dict;
    const QByteArray& classXml = FDocs->mTypeXMLBytes();
    QString error;
    // An empty cached file is skipped quietly; a parse failure is logged. In both cases whatever
    // dict holds is loaded.
    if (!classXml.isEmpty() && !parseClassDict(classXml, dict, &error))
        qWarning("classdict.xml not loaded: %s", qPrintable(error));
    FRegistry.mLoadClassDict(dict);
    FStatus |= dsTypeXML;
    FDisplay->mDispTypeXML();
    if (mCanBreakInit()) return;

    // Reloaded on every local round, then mBeforeInit rereads the addresses from the reloaded
    // document.
    FDocs->mReloadConfigXML();
    mBeforeInit();
    FRegistry.mSetListTabs(FDocs->mReadListTabs());
    FDocs->mLoadPLFields();
    FDocs->mLoadPLDefFields();
    FDocs->mLoadPLSpecFields();
    FCRMItems = FDocs->mReadClassRightMenu();
    FHotkeys = FDocs->mReadHotkeys();
    FFormulas = FDocs->mReadFormulas();
    if (mCanBreakInit()) return;

    mLoadPreAlerts();
    loadMarketBaseFile();
    FStatus |= dsMarketBase;
    FDisplay->mDispMarketInfo();
    if (mCanBreakInit()) return;

    FDocs->mResetPLCusFields();
    FDocs->mLoadPLCusFields();
    loadCrcCache();
    // Clearing dsLoadLocal ends the local phase. When a step above breaks off, the flag stays set
    // and the next mInitial starts the local load from the beginning.
    FStatus &= ~dsLoadLocal;
}

void TDataService::loadMarketBaseFile()
{
    const cache::MarketBaseFile mb = cache::readMarketBase(cache::readWholeFile(mPath(cache::kMarketBaseFile)));
    FRegistry.mLoadMarketBase(mb.exchanges);
    // One zero CRC per exchange; loadCrcCache fills them in afterwards, which is why the market
    // base is loaded first.
    mcCodeTableCRCs = QList<uint32_t>(mb.exchanges.size(), 0);
}

void TDataService::loadCrcCache()
{
    const TCRCCache crcs = FDocs->mReadCRCs();
    mwTypeXmlCRC = crcs.mwTypeXmlCRC;
    mwMarketBaseCRC = crcs.mwMarketBaseCRC;
    mcFinanceCRC = crcs.mcFinanceCRC;
    mcFinanceVer = crcs.mcFinanceVer;
    mcPowerCRC = crcs.mcPowerCRC;
    mcPowerVer = crcs.mcPowerVer;
    mcRollCRC = crcs.mcRollCRC;
    mcRollVer = crcs.mcRollVer;
    const QMap<int, uint32_t> codes = FDocs->mReadCodeCRCs();
    // An exchange with no stored CRC gets 0, so its next code-table answer counts as changed
    // unless that answer's CRC is also 0.
    for (int e = 0; e < mcCodeTableCRCs.size(); ++e) mcCodeTableCRCs[e] = codes.value(e, 0);
}

void TDataService::mAskTypeXML()
{
    // The held CRC goes with the request; onTypeXML compares the answer's CRC against it.
    if (wire::buildTypeXMLRequest(FAskBuf, mwTypeXmlCRC)) mSend();
}

void TDataService::mAskMarketInfo()
{
    if (wire::buildMarketInfoRequest(FAskBuf)) mSend();
}

void TDataService::mAskCodeTable(int iExc, bool bSrvTrigger)
{
    const TExcInfo* exc = FRegistry.mGetExcInfo(iExc);
    if (!exc) return;
    // An exchange beyond the CRC list is asked with CRC 0.
    const uint32_t held = iExc < mcCodeTableCRCs.size() ? mcCodeTableCRCs[iExc] : 0;
    if (wire::buildCodeTableRequest(FAskBuf, uint16_t(iExc), bSrvTrigger, exc->mwPrefix, held)) mSend();
}

void TDataService::mAskFile(TDataUtilType eUtil, const QString& strFileName)
{
    uint32_t crc = 0, ver = 0;
    switch (eUtil) {
    case utFinance: crc = mcFinanceCRC; ver = mcFinanceVer; break;
    case utPower: crc = mcPowerCRC; ver = mcPowerVer; break;
    case utRoll: crc = mcRollCRC; ver = mcRollVer; break;
    default: return;   // no other kind asks for a file
    }
    if (wire::buildFileRequest(FAskBuf, wire::makeExpand(eUtil), crc, ver, strFileName)) mSend();
}

void TDataService::mAskPlankSubClass()
{
    // Counts plate-class answers from zero for this round.
    FPlankLoaded = 0;
    if (FRegistry.FPlankTabIdxes.isEmpty()) {
        // No plate tab configured: nothing to wait for.
        FStatus |= dsPlankClasses;
        FExcStkPlankLoaded = 0;
        mAskMktStkPlank(0);
        mAskMktStkPlank(1);
        return;
    }
    // One request per plate tab, carrying the tab index, which onPlankSubClass reads back from the
    // low 16 bits of m_nExpandInfo. A tab whose class cannot be found is skipped.
    for (int tab : FRegistry.FPlankTabIdxes) {
        const TCommSetRec* cls = FRegistry.mGetCommSet(FRegistry.FPLTabs[tab].value(0, -1));
        if (!cls) continue;
        if (wire::buildPlateSubClassRequest(FAskBuf, uint16_t(tab), cls->mcID)) mSend();
    }
}

void TDataService::mAskMktStkPlank(int iExc)
{
    const TExcInfo* exc = FRegistry.mGetExcInfo(iExc);
    if (!exc) return;
    if (wire::buildMarketStockPlateRequest(FAskBuf, uint16_t(iExc), exc->mwPrefix)) mSend();
}

void TDataService::mAskDownloadZX(uint8_t byGroup)
{
    // Only cloud groups are synchronised; an unknown group sends nothing.
    const int idx = mFindCloudZXG(byGroup);
    if (idx < 0) return;
    wire::GroupRequest g = groupRequest(byGroup);
    g.version = FZXGList[idx].mui64Ver;
    if (wire::buildDownloadWatchListRequest(FAskBuf, g)) mSend();
}

void TDataService::mAskDownloadCtlg(uint8_t byGroup)
{
    // Group 0 uses the catalog's own version; any other group uses its member's version, or 0 when
    // no member has that group.
    auto heldVersion = [this](uint8_t group) -> int64_t {
        if (group == 0) return FCatalog.mui64Ver;
        for (const TCtlgMember& c : FCatalog.mMembers)
            if (c.mbyGroupID == group) return c.mui64Ver;
        return 0;
    };
    wire::GroupRequest g = groupRequest(0);
    if (byGroup == kAllCatalogGroups) {
        // kAllCatalogGroups sends eleven requests, groups 0 to 10, each with its held version.
        for (uint8_t i = 0; i <= 10; ++i) {
            g.group = i;
            g.version = heldVersion(i);
            if (wire::buildDownloadCatalogRequest(FAskBuf, g, true)) mSend();
        }
        return;
    }
    g.group = byGroup;
    g.version = heldVersion(byGroup);
    if (wire::buildDownloadCatalogRequest(FAskBuf, g, false)) mSend();
}

// 33001: the classification file.
void TDataService::onTypeXML(const wire::Message& m)
{
    wire::CrcFileAnswer a;
    if (!wire::readTypeXML(m, a)) return;
    // Stored only when the CRC differs and a file came with it. Setting dsLoadLocal makes
    // onMarketInfo rerun mInitial, which loads the new file.
    if (a.crc != mwTypeXmlCRC && !a.file.isEmpty()) {
        if (FDocs->mStoreTypeXML(a.file.toByteArray())) {
            mwTypeXmlCRC = a.crc;
            FDocs->mSetTypeXmlCRC(a.crc);
            FStatus |= dsLoadLocal;
        }
    }
    FStatus |= dsTypeXML;
    FDisplay->mDispTypeXML();
    if (!mCanBreakInit()) mAskMarketInfo();
}

// 33002: the market base.
void TDataService::onMarketInfo(const wire::Message& m)
{
    if (mCanBreakInit()) return;
    wire::CrcFileAnswer a;
    if (!wire::readMarketInfo(m, a)) return;
    if (a.crc != mwMarketBaseCRC && !a.file.isEmpty()) {
        if (writeProgramFile(QString::fromLatin1(cache::kMarketBaseFile), a.file)) {
            mwMarketBaseCRC = a.crc;
            FDocs->mSetMarketBaseCRC(a.crc);
            FStatus |= dsLoadLocal;
        }
    }
    // The classification file or the market base changed this round, so mInitial reloads
    // everything and asks again. The next answers carry matching CRCs and arrive with dsLoadLocal
    // clear.
    if (FStatus & dsLoadLocal) {
        mInitial();   // the second round finds the CRCs equal
        return;
    }
    FStatus |= dsMarketBase;
    FDisplay->mDispMarketInfo();

    // Every exchange is marked as awaiting before any code table is asked, so mExcToInitEmpty
    // stays false until the last table has arrived.
    for (int e = 0; e < FRegistry.GetExcCount(); ++e) FRegistry.mSetExcAwaiting(e, true);
    for (int e = 0; e < FRegistry.GetExcCount(); ++e) {
        // Cached tables are loaded and shown first; the server answers then replace only the
        // tables that changed.
        loadCachedCodeTable(e);
        FDisplay->mDispCodeTable(e);
        if (mCanBreakInit()) return;
    }
    // Started before the asks, so a table that never arrives is re-asked.
    restartWatchdog();
    for (int e = 0; e < FRegistry.GetExcCount(); ++e) mAskCodeTable(e, false);
}

void TDataService::loadCachedCodeTable(int iExc)
{
    const TExcInfo* exc = FRegistry.mGetExcInfo(iExc);
    if (!exc) return;
    const QString file = cache::codeTableFile(exc->mwPrefix);
    if (file.isEmpty()) return;
    const QByteArray bytes = cache::readWholeFile(mPath(file));
    // A file of 0 or 1 byte is treated as no cache.
    if (bytes.size() <= 1) return;
    const cache::CodeTableFile table = cache::readCodeTable(bytes);
    FRegistry.mLoadCodeTable(iExc, table.entries);
}

// 33003: the code table of one exchange.
void TDataService::onCodeTable(const wire::Message& m)
{
    wire::CodeTableAnswer a;
    if (!wire::readCodeTable(m, a)) return;
    const int iExc = wire::codeTableExchange(m.head.m_nExpandInfo);
    TExcInfo* exc = FRegistry.mGetExcInfo(iExc);
    if (!exc) return;
    const bool pushed = wire::codeTablePushed(m.head.m_nExpandInfo);
    exc->mcDate = a.date;

    const uint32_t held = iExc < mcCodeTableCRCs.size() ? mcCodeTableCRCs[iExc] : 0;
    // An unchanged CRC or an empty code list keeps the current table. Otherwise the table is
    // cached to its file, applied, and its CRC recorded in memory and in the docs.
    if (a.crc != held && !a.codes.empty()) {
        QList<TCODE_RECORD> entries;
        entries.reserve(qsizetype(a.codes.size()));
        for (size_t i = 0; i < a.codes.size(); ++i) entries.append(a.codes.at(i));
        const QString file = cache::codeTableFile(exc->mwPrefix);
        if (!file.isEmpty()) writeProgramFile(file, cache::writeCodeTable(entries));
        FRegistry.mApplyCodeTable(iExc, entries, pushed);
        storeCodeTableCrc(iExc, a.crc);
    }
    FDisplay->mDispCodeTable(iExc);
    // Cleared after the display update; once no exchange is awaiting, codeTablesComplete continues
    // the chain.
    FRegistry.mSetExcAwaiting(iExc, false);

    if (mCanBreakInit()) {
        stopWatchdog();
        // A cancelled start-up stops the watchdog and forgets which exchanges were awaiting.
        FRegistry.mClearExcToInit();
        return;
    }
    if (FRegistry.mExcToInitEmpty()) codeTablesComplete();
}

void TDataService::storeCodeTableCrc(int iExc, uint32_t crc)
{
    // An exchange index beyond the list grows it, and the exchanges in between get CRC 0.
    if (iExc >= mcCodeTableCRCs.size()) mcCodeTableCRCs.resize(iExc + 1, 0);
    mcCodeTableCRCs[iExc] = crc;
    FDocs->mSetCodeCRC(iExc, crc);
}

void TDataService::codeTablesComplete()
{
    applyStockTags();
    FStatus |= dsCodeTables;
    // Outside a server re-init the finance file is always asked next. During one, it is asked only
    // if onReInit cleared dsFinance; otherwise valid plate classes finish the re-init, and invalid
    // ones are asked again.
    if (!(FStatus & dsSrvInit) || !(FStatus & dsFinance)) {
        mAskFile(utFinance, QStringLiteral("full.FIN"));
    } else if (FStatus & dsPlankClasses) {
        finishSrvInit();
    } else {
        mAskPlankSubClass();
    }
}

void TDataService::applyStockTags()
{
    for (const TStockTagRec& tag : FDocs->mReadStockTags())
        if (TCommodity* c = FRegistry.mGetCommByCode(tag.mstrCode)) c->setTag(tag.miTag);
}

void TDataService::finishSrvInit()
{
    FStatus &= ~dsSrvInit;
    // The exchanges are reported in ascending order, and the set is emptied for the next re-init.
    QList<int> excs(FExcSrvInitSet.cbegin(), FExcSrvInitSet.cend());
    std::sort(excs.begin(), excs.end());
    FExcSrvInitSet.clear();
    FDisplay->mMarketInitalHandledNotify(excs);
}

// 33011: the server re-initialises exchanges.
void TDataService::onReInit(const wire::Message& m)
{
    wire::ReInitAnswer a;
    if (!wire::readReInit(m, a)) return;
    QList<int> excs;
    for (size_t i = 0; i < a.prefixes.size(); ++i) {
        const int e = FRegistry.mGetExcIndex(a.prefixes.at(i));
        // Unknown prefixes and repeated exchanges are skipped, e.g. the prefixes of SH, SH and SZ
        // report two exchanges.
        if (e < 0 || excs.contains(e)) continue;
        excs.append(e);
        FExcSrvInitSet.insert(e);
        FRegistry.mSetExcAwaiting(e, true);
    }
    // Only the steps that depend on the waiting exchanges are invalidated: SH or SZ drop finance
    // and power, and those or the plate exchange drop plate classes and stock plates. The chain
    // redoes only those steps.
    if (!FRegistry.mExcToInitEmpty()) {
        FStatus |= dsSrvInit;
        FStatus &= ~dsCodeTables;
        const QList<int> pending = FRegistry.mExcToInit();
        if (hasPrefix(pending, {wire::kPrefixSH, wire::kPrefixSZ})) FStatus &= ~(dsFinance | dsPower);
        if (hasPrefix(pending, {wire::kPrefixPlate, wire::kPrefixSH, wire::kPrefixSZ}))
            FStatus &= ~(dsPlankClasses | dsStkPlank);
        restartWatchdog();
    }
    FDisplay->mMarketInitalNotify(excs);
}

bool TDataService::hasPrefix(const QList<int>& excs, std::initializer_list<uint16_t> prefixes) const
{
    // True if any listed exchange has any of the given prefixes; indexes with no exchange info are
    // skipped.
    for (int e : excs)
        if (const TExcInfo* x = FRegistry.mGetExcInfo(e))
            for (uint16_t p : prefixes)
                if (x->mwPrefix == p) return true;
    return false;
}

// 33013: finance, ex-rights and ticker files.
void TDataService::onFile(const wire::Message& m)
{
    wire::FileAnswer a;
    if (!wire::readFile(m, a)) return;
    const auto kind = TDataUtilType(wire::expandKind(m.head.m_nExpandInfo));
    switch (kind) {
    case utFinance: {
        // Rewritten only when changed, but always loaded from disk, so a matching CRC reuses the
        // cached file.
        if (a.crc != mcFinanceCRC && !a.content.isEmpty())
            writeProgramFile(QString::fromLatin1(cache::kFinanceFile), a.content);
        loadFinanceFile();
        if (mCanBreakInit()) {
            stopWatchdog();
            return;
        }
        // CRC and version are recorded only after a load the user did not cancel.
        mcFinanceCRC = a.crc;
        mcFinanceVer = a.version;
        FDocs->mSetFinanceCRC(a.crc, a.version);
        FStatus |= dsFinance;
        mAskFile(utPower, QStringLiteral("full.PWR"));
        break;
    }
    case utPower: {
        if (a.crc != mcPowerCRC && !a.content.isEmpty())
            writeProgramFile(QString::fromLatin1(cache::kPowerFile), a.content);
        loadPowerFile();
        if (mCanBreakInit()) {
            stopWatchdog();
            return;
        }
        mcPowerCRC = a.crc;
        mcPowerVer = a.version;
        FDocs->mSetPowerCRC(a.crc, a.version);
        FStatus |= dsPower;
        // During a server re-init with plate classes still valid, the power file ends the re-init;
        // otherwise the plate classes come next.
        if ((FStatus & dsSrvInit) && (FStatus & dsPlankClasses))
            finishSrvInit();
        else
            mAskPlankSubClass();
        break;
    }
    case utRoll:
        // The ticker file sits outside the chain: it sets no flag and asks for no next step, and
        // is stored and redisplayed only when its CRC changed.
        if (a.crc != mcRollCRC) {
            if (!a.content.isEmpty()) writeProgramFile(QStringLiteral("Info/rollinfo.txt"), a.content);
            mcRollCRC = a.crc;
            mcRollVer = a.version;
            FDocs->mSetRollCRC(a.crc, a.version);
            FDisplay->mDispRoll();
        }
        break;
    default:
        break;
    }
}

void TDataService::loadFinanceFile()
{
    const cache::FinanceFile f = cache::readFinanceFile(cache::readWholeFile(mPath(cache::kFinanceFile)));
    if (f.status == cache::ReadStatus::NoSignature) qWarning("full.FIN carries no signature; not loaded");
    // A file without a signature is only logged and still passed on with its status; the callback
    // forwards record counts to the display.
    FRegistry.mLoadFinance(f, [this](int n) { FDisplay->mDispFinance(n); });
}

void TDataService::loadPowerFile()
{
    const cache::PowerFile f = cache::readPowerFile(cache::readWholeFile(mPath(cache::kPowerFile)));
    if (f.status == cache::ReadStatus::NoSignature) qWarning("full.PWR carries no signature; not loaded");
    FRegistry.mLoadPower(f, [this](int n) { FDisplay->mDispPower(n); });
}

// 33018: the plates of one plate class.
void TDataService::onPlankSubClass(const wire::Message& m)
{
    wire::PlankSubClassAnswer a;
    if (!wire::readPlankSubClass(m, a)) return;
    // The tab index comes back in the low 16 bits; answers for tabs that are not plate tabs are
    // ignored.
    const int tab = int(m.head.m_nExpandInfo & 0xFFFF);
    if (!FRegistry.FPlankTabIdxes.contains(tab)) return;
    QList<TPlankEntry> plates;
    plates.reserve(qsizetype(a.plates.size()));
    for (size_t i = 0; i < a.plates.size(); ++i) {
        const wire::PlateEntry e = a.plates.at(i);
        plates.append(TPlankEntry{e.code, e.name});
    }
    const QString names = FRegistry.mAddPlankSubClass(tab, plates);
    // The class's plate names are stored in the docs under the class name.
    if (const TCommSetRec* cls = FRegistry.mGetCommSet(FRegistry.FPLTabs[tab].value(0, -1)))
        FDocs->mSetCSSPlateNames(cls->mstrName, names);
    FDisplay->mDispPlankSubClass(tab);

    // Answers are counted, not distinct tabs. When the count reaches the number of plate tabs,
    // stock plates are asked for exchanges 0 and 1.
    if (++FPlankLoaded >= FRegistry.FPlankTabIdxes.size()) {
        FStatus |= dsPlankClasses;
        FExcStkPlankLoaded = 0;
        mAskMktStkPlank(0);
        mAskMktStkPlank(1);
    }
}

// 33030: the plates of every stock of an exchange.
void TDataService::onMktStkPlank(const wire::Message& m)
{
    wire::MktStkPlankAnswer a;
    if (!wire::readMktStkPlank(m, a)) return;
    const int iExc = int(m.head.m_nExpandInfo & 0xFFFF);
    const QList<TCommodity*>* list = FRegistry.mGetCommList(iExc);
    if (!list) return;

    // Plate tab of each plate class, by the class's set id.
    QHash<uint32_t, int> tabOfClass;
    // Plates whose class id belongs to no configured tab are skipped below.
    for (int tab : FRegistry.FPlankTabIdxes)
        if (const TCommSetRec* cls = FRegistry.mGetCommSet(FRegistry.FPLTabs[tab].value(0, -1)))
            tabOfClass.insert(cls->mcID, tab);

    // Entries map by position onto the exchange's commodity list. The shorter of the two bounds
    // the loop, so stocks without an entry keep their previous plates.
    const size_t n = std::min(a.entries.size(), size_t(list->size()));
    for (size_t i = 0; i < n; ++i) {
        const wire::StkPlankEntry entry = a.entries.at(i);
        TCommodity* comm = (*list)[qsizetype(i)];
        // Cleared and rebuilt on each answer, so plates dropped on the server disappear here as
        // well.
        comm->mPlanks.clear();
        for (size_t k = 0; k < entry.plates.size(); ++k) {
            const wire::PlateRef ref = entry.plates.at(k);
            const int tab = tabOfClass.value(ref.setId, -1);
            if (tab < 0) continue;
            const TCommSetRec* plate = FRegistry.mGetCommSet(FRegistry.mGetPlankByTabAndSubIdx(tab, ref.position));
            if (!plate) continue;
            if (TCommodity* p = FRegistry.mGetCommByCode(plate->mstrCode)) comm->mPlanks.append(p);
        }
    }

    // This step needs two answers, one each for exchanges 0 and 1; FExcStkPlankLoaded is reset
    // wherever the pair is asked.
    if (++FExcStkPlankLoaded < 2) return;
    FStatus |= dsStkPlank;
    // A re-init ends here. A named user goes on to the catalog and watch-list downloads. A login
    // with no user name ends start-up at once.
    if (FStatus & dsSrvInit) {
        finishSrvInit();
    } else if (!FUserInfo.strUserName.isEmpty()) {
        mAskDownloadCtlg(kAllCatalogGroups);
        mAskDownloadZX(0);
    } else if (FStatus & dsLogging) {
        FDisplay->mAfterInit();
    }
}

// 34013: the login answer.
void TDataService::onLogin(const wire::Message& m)
{
    // Ignored once the start-up is cancelled.
    if (mCanBreakInit()) return;
    wire::LoginAnswer a;
    if (!wire::readLogin(m, a)) return;
    if (a.result == 0) {
        FUserInfo.i64Right = a.rights;
        FStatus |= dsLoggedIn;
    } else {
        // A failed login clears the user, so everythingLoaded no longer waits for catalog or
        // watch-list.
        FUserInfo = TUserInfo{};
    }
    FDisplay->mDispLogin(a.result);
}

// 34032: a group download. Start-up ends with the answer of watch-list
// group 0 (result 0, or 32 when the server holds nothing).
void TDataService::onDownloadGroup(const wire::Message& m)
{
    if (mCanBreakInit()) return;
    wire::DownloadGroupAnswer a;
    if (!wire::readDownloadGroup(m, a)) return;
    // kNothingStored counts as done, so an account with nothing stored on the server still
    // finishes.
    const bool done = a.result == 0 || a.result == wire::DownloadGroupAnswer::kNothingStored;
    if (wire::isCatalogExpand(m.head.m_nExpandInfo)) {
        // The catalog group is the expand value minus kCatalogExpandBase, e.g. kCatalogExpandBase
        // + 3 means group 3.
        if (a.result == 0) mergeDownloadedCtlg(a, uint8_t(m.head.m_nExpandInfo - wire::kCatalogExpandBase));
        if (done) FStatus |= dsCatalog;
        FDisplay->mDispDownloadCtlg(a.result);
        return;
    }
    if (a.result == 0) mergeDownloadedZX(a);
    if (done) FStatus |= dsZXGroups;
    FDisplay->mDispDownloadZX(a.result);
    // Outside a login, the download only refreshes the display.
    if (done && (FStatus & dsLogging)) FDisplay->mAfterInit();
}

// ---------------------------------------------------------------------------
// The code-table watchdog

void TDataService::restartWatchdog()
{
    // The count of ticks without progress restarts from zero, measured from the current signature.
    FCodeTableTag = 0;
    FWatchdogProgress = progressSignature();
    FCodeTableTimerObj.start();
}

void TDataService::stopWatchdog()
{
    FCodeTableTimerObj.stop();
}

bool TDataService::everythingLoaded() const
{
    // Watch-list and catalog are required only for a named user; a pending server re-init counts
    // as not loaded.
    int need = dsCodeTables | dsPlankClasses | dsFinance | dsPower | dsStkPlank;
    if (!FUserInfo.strUserName.isEmpty()) need |= dsZXGroups | dsCatalog;
    return (FStatus & need) == need && !(FStatus & dsSrvInit);
}

uint32_t TDataService::progressSignature() const
{
    // Packs the low ten status bits, the number of awaiting exchanges from bit 16 and FPlankLoaded
    // from bit 24. A change in any of them counts as progress; one more code table arriving lowers
    // the count and resets the give-up count.
    return uint32_t(FStatus & 0x03FF) | uint32_t(FRegistry.mExcToInit().size()) << 16 | uint32_t(FPlankLoaded) << 24;
}

void TDataService::CodeTableTimerTimer()
{
    if (everythingLoaded()) {
        stopWatchdog();
        return;
    }
    // Only ticks without progress count towards giving up, so a slow but
    // moving start-up is never cancelled.
    const uint32_t sig = progressSignature();
    if (sig == FWatchdogProgress) {
        if (++FCodeTableTag >= kWatchdogGiveUpTicks) {
            stopWatchdog();
            FDisplay->mDispInitFailed(QString::fromUtf8(kInitFailedHint));
            return;
        }
    } else {
        FCodeTableTag = 0;
        FWatchdogProgress = sig;
    }
    // A cancelled start-up re-asks nothing, but the timer keeps running.
    if (mCanBreakInit()) return;

    // Re-ask whichever step stalled.
    const QList<int> pending = FRegistry.mExcToInit();
    // Re-asks the first unfinished step in chain order. Stalled code tables are asked with
    // bSrvTrigger true, and the steps that depend on them are invalidated as in onReInit.
    if (!pending.isEmpty()) {
        FStatus &= ~dsCodeTables;
        if (hasPrefix(pending, {wire::kPrefixSH, wire::kPrefixSZ})) FStatus &= ~(dsFinance | dsPower);
        if (hasPrefix(pending, {wire::kPrefixPlate, wire::kPrefixSH, wire::kPrefixSZ}))
            FStatus &= ~(dsPlankClasses | dsStkPlank);
        for (int e : pending) mAskCodeTable(e, true);
    } else if (!(FStatus & dsCodeTables)) {
        // All tables are in but dsCodeTables is unset, as after the clearing above on an earlier
        // tick, so the chain resumes from codeTablesComplete.
        codeTablesComplete();
    } else if (!(FStatus & dsFinance)) {
        mAskFile(utFinance, QStringLiteral("full.FIN"));
    } else if (!(FStatus & dsPower)) {
        mAskFile(utPower, QStringLiteral("full.PWR"));
    } else if (!(FStatus & dsPlankClasses)) {
        mAskPlankSubClass();
    } else if (!(FStatus & dsStkPlank)) {
        // Reset so that two fresh answers are needed to complete stock plates.
        FExcStkPlankLoaded = 0;
        mAskMktStkPlank(0);
        mAskMktStkPlank(1);
    } else if (!FUserInfo.strUserName.isEmpty()) {
        if (!(FStatus & dsCatalog)) mAskDownloadCtlg(kAllCatalogGroups);
        if (!(FStatus & dsZXGroups)) mAskDownloadZX(0);
    } else if (FStatus & dsSrvInit) {
        finishSrvInit();
    }
}

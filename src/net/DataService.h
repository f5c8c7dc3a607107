// The one object through which the terminal talks to the quote server and
// keeps what it learned: the connection and account, the exchanges and
// securities, the configuration documents and the start-up synchronisation.
// Views never talk to the network: they call the mAsk... operations and
// receive results through the display operations of TDataDisplay.
//
// Everything here runs on the main thread. Transport events arrive as
// TNetEvents (1124 data, 1125 connected, 1126 lost), either posted to the
// data service itself or forwarded by the main window (mHandleNetEvent).
#pragma once

#include "model/SecurityRegistry.h"
#include "net/ConfigDocs.h"
#include "net/DataDisplay.h"
#include "net/NetBinding.h"
#include "protocol/Requests.h"
#include "protocol/Responses.h"
#include "net/UserData.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

// The account of the session.
struct TUserInfo {
    QString strUserName;        // empty for a guest
    QString strUserPass;        // the password digest, never the password
    int64_t i64Right = 0;       // rights from the login answer
};

// FStatus bits.
enum TDataStatus : int {
    dsConnected = 0x0001,
    dsTypeXML = 0x0002,
    dsMarketBase = 0x0004,
    dsCodeTables = 0x0008,
    dsPlankClasses = 0x0010,
    dsFinance = 0x0020,
    dsPower = 0x0040,
    dsZXGroups = 0x0080,
    dsCatalog = 0x0100,
    dsStkPlank = 0x0200,
    dsLoggedIn = 0x0400,
    dsLogging = 0x0800,
    dsLoadLocal = 0x1000,
    dsSrvInit = 0x2000,
    dsClearedByDisconnect = 0x2FFF,
};

// Outcome of adding a security to a watch-list group.
enum class TZXAddResult { Added, AlreadyHeld, Full, NoGroup };

class TDataService : public QObject {
    Q_OBJECT
public:
    // programDir: the program folder all files are relative to (empty = the
    // running program's folder); netLibrary: the transport library to load
    // (empty = libNetDLL.so in the program's folder).
    explicit TDataService(const QString& programDir = {}, const QString& netLibrary = {},
                          QObject* parent = nullptr);
    ~TDataService() override;

    void setDisplay(TDataDisplay* d) { FDisplay = d ? d : &FNoDisplay; }

    // Reads the web addresses and the server address list.
    void mBeforeInit();

    // --- connection ---------------------------------------------------------
    void mConnect();
    void mDisconnect();
    bool mCanBreakInit() const { return !(FStatus & dsConnected); }
    int miStatus() const { return FStatus; }
    void mSetStatusBits(int bits) { FStatus |= bits; }
    void mClearStatusBits(int bits) { FStatus &= ~bits; }
    const TSERVADDR& mAddrConnected() const { return FAddrConnected; }
    const QList<TSERVADDR>& mAllAddr() const { return FAllAddr; }
    // Web addresses, context-menu items and the keyboard-wizard commands of
    // "config.xml".
    const TWebAddresses& mWebAddresses() const { return FWeb; }
    // The address the next information page without an index loads (set by
    // the close dialog's picture and by pages that open new windows).
    const QString& FCurrInfoURL() const { return FCurrInfoURLText; }
    void mSetCurrInfoURL(const QString& url) { FCurrInfoURLText = url; }
    const QList<TClsRightMnuRec>& FCRMItemList() const { return FCRMItems; }
    const QList<TCfgCmdRec>& mHotkeys() const { return FHotkeys; }
    const QList<TCfgCmdRec>& mFormulas() const { return FFormulas; }
    // The address block as the last mConnect filled it (273 bytes).
    const QByteArray& mAddrBlock() const { return mpAddr; }
    // Fills the block with at most three configured addresses, starting at
    // `start` and wrapping; returns them in block order.
    QList<TSERVADDR> mFillAddrBlock(int start);
    bool mTransportLoaded() const { return FNet.isLoaded(); }
    // Seeds the rotation of server addresses (tests fix it).
    void mSeedAddressRotation(quint32 seed);

    // --- account ---------------------------------------------------------------
    const TUserInfo& mUserInfo() const { return FUserInfo; }
    // Copies the account and writes "Auth.dat" (token line protected).
    void SetmUserInfo(const TUserInfo& info);
    // The web authorisation token of the current user; false for a guest.
    bool mAuth(QString& token) const;
    void mAskLogin(const QString& strUserName, const QString& strUserPwd);
    // Account requests of the registration and password-reset windows; the
    // answers arrive as mDispRegister, mDispAccUsed, mDispGetCode and
    // mDispResetPassByKey. Passwords are given in clear and sent as digests.
    void mAskRegister(const QString& strUserName, const QString& strUserPwd, const QString& strMobile,
                      const QString& strMail, const QString& strNick, uint8_t bySex, uint32_t cBirth,
                      uint32_t cRefer);
    void mAskAccUsed(uint8_t byType, const QString& strKey);
    void mAskGetCode(uint8_t byType, const QString& strKey);
    void mAskResetPassByKey(uint8_t byType, const QString& strKey, const QString& strNewPass, uint32_t cCode);
    // The salt of the password digest (a setting; the default is the
    // protocol's own).
    QString mPasswordDigest(const QString& password) const;

    // --- transport events and answers --------------------------------------------
    void mHandleNetEvent(const TNetEvent& ev);
    void mProcessData(const uint8_t* pData, size_t nLen);

    // --- start-up synchronisation ------------------------------------------------
    void mInitial();
    void mAskTypeXML();
    void mAskMarketInfo();
    void mAskCodeTable(int iExc, bool bSrvTrigger);
    void mAskFile(TDataUtilType eUtil, const QString& strFileName);
    void mAskPlankSubClass();
    void mAskMktStkPlank(int iExc);
    void mAskDownloadZX(uint8_t byGroup);
    void mAskDownloadCtlg(uint8_t byGroup);   // 127 = all groups 0-10
    static constexpr uint8_t kAllCatalogGroups = 127;

    // Exchanges whose code table is still awaited / that the server asked to
    // re-initialise.
    QList<int> FExcToInit() const { return FRegistry.mExcToInit(); }
    const QSet<int>& FExcSrvInit() const { return FExcSrvInitSet; }

    // The code-table watchdog (every 30 s while enabled).
    QTimer& FCodeTableTimer() { return FCodeTableTimerObj; }
    int mCodeTableTag() const { return FCodeTableTag; }
    // One tick of the watchdog (the timer calls it; tests may call it).
    void CodeTableTimerTimer();
    // Ticks without progress after which the start-up is given up.
    static constexpr int kWatchdogGiveUpTicks = 10;

    // --- model and documents -------------------------------------------------------
    TSecurityRegistry& mRegistry() { return FRegistry; }
    const TSecurityRegistry& mRegistry() const { return FRegistry; }
    TConfigDocs& mDocs() { return *FDocs; }
    const QString& mProgramDir() const { return FProgramDir; }
    QString mPath(const QString& relative) const;

    // Version cache (Part of "custom.xml" and "CD/CodeCRCs.xml").
    uint16_t mwTypeXmlCRC = 0;
    uint16_t mwMarketBaseCRC = 0;
    QList<uint32_t> mcCodeTableCRCs;
    uint32_t mcFinanceCRC = 0, mcFinanceVer = 0;
    uint32_t mcPowerCRC = 0, mcPowerVer = 0;
    uint32_t mcRollCRC = 0, mcRollVer = 0;
    uint32_t mcSHMarketDynaCRC = 0, mcSZMarketDynaCrc = 0;
    uint32_t mcSHMarketStatCRC = 0, mcSZMarketStatCrc = 0;

    // The request buffer (exposed for the operations of the other request
    // families) and sending it.
    wire::RequestBuffer& mAskBuf() { return FAskBuf; }
    void mSend();

    // --- quote requests and answers (DataServiceQuotes.cpp) ----------------------
    // The codes of the current detail view: each call replaces mDynaCodeList
    // and starts a new view generation (mbyTag).
    void mAskDynaInfo(TDataUtilType AType, const QStringList& ACodeList, bool bPush);
    void mAskDynaInfo(TDataUtilType AType, const QString& ACode, bool bPush);
    // One security through the one-off ask list (kind 18).
    void mAskDynaInfo(const QString& ACode);
    void mAskZXList(int iZXIndex, bool bPush);
    void mAskPrimeIndex();
    void mAskZhiShuListInfo(TDataUtilType AType, const QStringList& ACodeList);
    void mAskCommList(const QStringList& CommList, TDataUtilType eUtilType);
    void mAskStkPlankList(TCommodity* comm);
    void mAskPreAlertList();
    void mAskMockList(const QStringList& StringList);
    // Paged lists; sortColumn is the network id of the list field (0 =
    // unsorted). iTypeIdx / iParentIdx are security-set indexes.
    void mAskTypeList(uint16_t wReqID, int iTypeIdx, uint16_t wPos, uint8_t byNum, uint8_t sortColumn,
                      bool descending, bool bPush);
    void mAskTypeUpDownList(uint16_t wReqID, uint32_t iTypeId, uint8_t byNum, uint8_t sortColumn, bool descending,
                            bool bPush, TDataUtilType DateUtilType);
    void mAskPlankMemberList(uint16_t wReqID, int iTypeIdx, int iParentIdx, uint16_t wPos, uint8_t byNum,
                             uint8_t sortColumn, bool descending, bool bPush);
    void mAskPlankZDFB(int iTypeIdx, int iParentIdx, uint8_t fifthFieldId = 0);
    void mAskCommTypeList(TDataUtilType eUtil, uint16_t wReqID, int iExc, uint16_t wID, int iTypeIdx, uint8_t byNum,
                          uint8_t sortColumn, bool descending, bool bPush, int iPlankIdx);
    void mAskStkPlank(TCommodity* comm);
    // Intraday trend of every code of mDynaCodeList, ADay days.
    void mAskZSInfo(int ADay, bool APos);
    void mAskZSInfo2(int ADay, bool APos);
    void mAskSingalZSInfo(const QString& ACode);
    void mAskHistoryZSInfo(const QString& ACode, int ADay);
    // Bars: period P (0-9), iPeriods (0 = only P), request kind, count, start
    // (-1 = the newest bar, in wire seconds).
    void mAskKLineInfo(const QString& ACode, int P, int iPeriods, TKLineReqTpye AKind, int32_t ACount,
                       int64_t AStart);
    void mAskCJMX(const QString& ACode, uint32_t APos, uint32_t ANum, uint8_t ARegType);
    void mAskHistoryMine(const QString& ACode);
    void mAskCurMine(const QString& ACode);
    void mAskMktDynaInfo(uint16_t AExcPre);
    void mAskMktCurStat(uint16_t AExcPre);
    void mAskCommDayStat(TDataUtilType ADataType, const QString& ACode, int ADay);
    void mAskCommMulDayStat(const QString& ACode, bool bFromList);
    void mAskMktIndexOfUp(uint16_t m_wMarket, int miExc, uint8_t m_nDesc);
    void mAskShortNotice(uint32_t APos, uint16_t ANum);
    void mAskCancelPush(const QList<uint16_t>& CancelTypes);

    // Merges the security's quote into its bars of period P; returns
    // krtDynaAdd (a bar appended), krtDynaOver (last bar overwritten) or
    // krtBlock (no change).
    TKLineReqTpye mUpdateLastKLine(TCommodity* comm, int P);
    // While a K-line answer is being shown (mDispKLineInfo): whether more
    // packets of the same answer follow.
    bool mKLineMorePackets() const { return FKLineMorePackets; }
    // Open/close split of a futures trade: returns the trade kind.
    static int mCalcTradeType(bool AIsIner, int64_t AVol, int64_t AOpenInterest, int64_t APreInterest,
                              int64_t& AOpen, int64_t& AEven);
    // Builds the week and month arrays of a security from its day bars
    // (a second build replaces the first).
    static void mBuildWeekMonth(TCommodity* comm);

    uint16_t GetPLReqID() { return FPLReqID++; }
    uint8_t mbyTag() const { return FTag; }
    // The market time of the latest index-bar quote (wire seconds, China
    // time; 0 until the first); the status line tells the clock mode by it.
    uint32_t mIndexQuoteTime() const { return FIndexQuoteTime; }
    const QStringList& mDynaCodeList() const { return FDynaCodeList; }
    // Position of a code in the one-off ask list (added when missing; a full
    // list recycles its oldest position).
    int mAskCodeIndex(const QString& fullCode);
    const QStringList& mAskCodeList() const { return FAskCodes; }
    int mMarketAskCount() const { return FMarketAskCount; }
    const QList<TShortNotice>& mShortNoticeArys() const { return FShortNotices; }
    const TShortNotice* mGetShortNoticeArys(int iIdx) const;
    const QList<TIndexOfUp>& ArrIndexOfUp() const { return FIndexOfUp; }
    TCommodity* mHistoryCmdt() const { return FHistoryCmdt.get(); }
    static constexpr int kMaxAskCodes = 256;
    static constexpr int kMaxShortNotices = 30;

    // --- user data (DataServiceUser.cpp) -------------------------------------------
    QList<TCusPlank>& FZXGs() { return FZXGList; }
    TCatalog& FCtlg() { return FCatalog; }
    QList<TPreAlertRecord>& FPreAlerts() { return FPreAlertList; }
    uint32_t mcNoticeID = 0;
    int mFindZXG(int iID) const;                 // index in FZXGs by id, -1
    int mFindCloudZXG(uint8_t byGroup) const;    // index of the cloud group
    void mLoadZXGs();                            // from custom.xml
    void mSetZXG(int iIdx);
    void mAddZXGNode(bool bCloud, int iID, const TZXMember& zxm);
    void mDelZXGNode(bool bCloud, int iID, const QString& strCode);
    void mDelZXG(int iIdx);
    void mAskUploadZX(uint8_t byGroup);
    // The one path every page, menu and dialog uses to change membership:
    // each changed cloud group is uploaded when logged in. A cloud group never
    // grows past what one upload carries (the refusal is shown as a hint), so
    // the next download cannot drop members silently.
    TZXAddResult mAddToZXGroup(int iID, const TZXMember& zxm);
    // Removes the code from every group (or only the group iOnlyID); returns
    // the ids of the groups that held it.
    QList<int> mRemoveFromZXGroups(const QString& strCode, int iOnlyID = -1);
    // Renames a group; a cloud group is uploaded with its new name.
    bool mRenameZXG(int iID, const QString& strName);
    // Adds the members the group does not hold yet, in order, up to what a
    // cloud group may carry (the rest is refused with the hint); the group is
    // written and uploaded once. Returns how many were added.
    int mAddToZXGroup(int iID, const QList<TZXMember>& members);
    // True (after the hint) when a cloud group holding iMembers securities
    // may not grow.
    bool mRefuseZXGrowth(const TCusPlank& g, qsizetype iMembers);
    // A new local group at the end with the next id and its security set;
    // written at once. Returns its index.
    int mAddZXG(const QString& strName);
    // A security set for a watch-list group named strName; its index.
    int mNewZXSet(const QString& strName);
    // custom.xml written now (every membership change is).
    void saveZXGs();
    // The group at idx is uploaded when it is a cloud group and a user is
    // logged in.
    void uploadIfCloud(int idx);
    // Whether the account (or the guest) has visited the watch-list page,
    // when the foreign lists are offered once; the visit is written at once.
    bool mGetEnteredZX() const;
    void mSetEnteredZX();
    // Stores a group whose members were changed in place (reordered): the
    // file is written at once and a cloud group uploaded when logged in.
    void mStoreZXG(int iID);
    void mLoadCtlg();                            // from CFG/catalog.dat
    void mSaveCtlgToXML();
    void mAskUploadCtlg(uint8_t byGroup);
    void mAskDeleteCtlg(uint8_t byGroup);
    void mLoadPreAlerts();                       // from CFG/PreAlert.dat
    void mSavePreAlertToXml();
    // Index of the alert of a full code (without regard to case), -1.
    int mFindPreAlert(const QString& strCode) const;
    // After any change of the alert list: the list is saved at once (a crash
    // loses no edit), the shell restarts its alert timer and the alerts are
    // asked now.
    void mDoExcutePreAlert();
    // Tests every alert against its security's quote; new notices go to
    // mPreAlertNoticeArys and to the display.
    void mCheckPreAlerts();
    QList<TPreAlertNotice>& mPreAlertNoticeArys() { return FPreAlertNotices; }
    void mAskNotice();
    // The hint box of the data service (title, text): the shell shows it.
    void mSetHintBox(std::function<void(const QString&, const QString&)> fn) { FHintBox = std::move(fn); }
    // The simulated-trading engine's update after a quote list of its codes.
    void mSetMockDyna(std::function<void()> fn) { FMockDyna = std::move(fn); }

protected:
    bool event(QEvent* e) override;

private:
    void onTypeXML(const wire::Message& m);
    void onMarketInfo(const wire::Message& m);
    void onCodeTable(const wire::Message& m);
    void onReInit(const wire::Message& m);
    void onFile(const wire::Message& m);
    void onPlankSubClass(const wire::Message& m);
    void onMktStkPlank(const wire::Message& m);
    void onLogin(const wire::Message& m);
    void onDownloadGroup(const wire::Message& m);
    void onAccountResult(const wire::Message& m);
    void onResetPass(const wire::Message& m);
    // quotes
    void onDynaInfo(const wire::Message& m);
    void onPriceList(const wire::Message& m);
    bool applyListRows(const wire::SecQuotes& rows, QList<TCommodity*>& list);
    void onCommTypeList(const wire::Message& m);
    void onPlankZDFB(const wire::Message& m);
    void onStkPlank(const wire::Message& m);
    void onTrend(const wire::Message& m);
    void onKLine(const wire::Message& m);
    void onCJMX(const wire::Message& m);
    void onMktDyna(const wire::Message& m);
    void onMktCurStat(const wire::Message& m);
    void onCommDayStat(const wire::Message& m);
    void onMulDayStat(const wire::Message& m);
    void onIndexOfUp(const wire::Message& m);
    void onShortNotice(const wire::Message& m);
    void onHistoryMine(const wire::Message& m);
    void onCurMine(const wire::Message& m);
    void askTrendDay(TCommodity* c, uint32_t kindTagIdx, int day);
    void mergeTrend(TCommodity* c, const wire::Message& m, bool companion, int day);
    void kLineFinish(TCommodity* c, int B, bool last, TKLineReqTpye kind);
    TCommodity* dynaListComm(int idx) const;
    // user data
    void onUploadGroup(const wire::Message& m);
    void onNotice(const wire::Message& m);
    // 39001-39005: simulated trading answers, to the display.
    void onTrade(const wire::Message& m);
    void mergeDownloadedZX(const wire::DownloadGroupAnswer& a);
    void mergeDownloadedCtlg(const wire::DownloadGroupAnswer& a, uint8_t asked);
    void addZXGroup(TCusPlank g, bool front);
    QList<wire::WatchMember> uploadMembers(const TCusPlank& g) const;
    wire::GroupRequest groupRequest(uint8_t byGroup) const;

    void onConnected(const TSERVADDR& addr);
    void onConnectionLost();

    void loadLocalFiles();
    void loadMarketBaseFile();
    void loadCachedCodeTable(int iExc);
    void loadFinanceFile();
    void loadPowerFile();
    void loadCrcCache();
    void applyStockTags();
    void codeTablesComplete();
    void finishSrvInit();
    void restartWatchdog();
    void stopWatchdog();
    bool everythingLoaded() const;
    bool writeProgramFile(const QString& relative, QByteArrayView bytes);
    void storeCodeTableCrc(int iExc, uint32_t crc);
    uint32_t progressSignature() const;
    bool isMainExchange(int iExc) const;
    bool hasPrefix(const QList<int>& excs, std::initializer_list<uint16_t> prefixes) const;

    QString FProgramDir;
    TDataDisplay FNoDisplay;
    TDataDisplay* FDisplay = &FNoDisplay;

    int FStatus = dsLoadLocal;
    TSERVADDR FAddrConnected{};
    TUserInfo FUserInfo;

    TNetBinding FNet;
    QList<TSERVADDR> FAllAddr;
    TWebAddresses FWeb;
    QString FCurrInfoURLText;
    QList<TClsRightMnuRec> FCRMItems;
    QList<TCfgCmdRec> FHotkeys;
    QList<TCfgCmdRec> FFormulas;
    QByteArray mpAddr;                 // the 273-byte address block
    quint32 FRandState = 1;
    wire::RequestBuffer FAskBuf;

    TSecurityRegistry FRegistry;
    std::unique_ptr<TConfigDocs> FDocs;

    QSet<int> FExcSrvInitSet;
    QTimer FCodeTableTimerObj;
    int FCodeTableTag = 0;
    uint32_t FWatchdogProgress = 0;
    int FPlankLoaded = 0;              // plate-class answers received
    int FExcStkPlankLoaded = 0;        // plate-membership answers received

    // Request contexts.
    QStringList FDynaCodeList;
    uint8_t FTag = 0;
    uint32_t FIndexQuoteTime = 0;
    bool FKLineMorePackets = false;   // the K-line answer being shown is not its last packet
    QStringList FAskCodes;             // append-only, positions never move
    QHash<QString, int> FAskCodeIdx;
    int FAskCodeNext = 0;              // next position recycled when full
    QStringList mPrimeCodeList, mZXCodeList, mZhiShuList, mCommonList, mPreAlertList, mMockList;
    int miZXIndex = -1;
    uint16_t mwZXReqID = 0, mwCommonReqID = 0;
    uint16_t FPLReqID = 0;
    int FMarketAskCount = 0;
    QList<TShortNotice> FShortNotices;
    QList<TIndexOfUp> FIndexOfUp;
    std::unique_ptr<TCommodity> FHistoryCmdt;
    // User data.
    QList<TCusPlank> FZXGList;
    TCatalog FCatalog;
    QList<TPreAlertRecord> FPreAlertList;
    QList<TPreAlertNotice> FPreAlertNotices;     // oldest first, at most 30
    std::function<void(const QString&, const QString&)> FHintBox;
    std::function<void()> FMockDyna;
    bool FAlertsLoaded = false;        // saved at the end only once loaded
    bool FCtlgLoaded = false;
    QList<QPair<int, QString>> FZXSetPool;   // sets of the groups before a reload
};

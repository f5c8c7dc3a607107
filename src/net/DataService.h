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
#include "net/protocol/Requests.h"
#include "net/protocol/Responses.h"

#include <QObject>
#include <QSet>
#include <QTimer>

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
};

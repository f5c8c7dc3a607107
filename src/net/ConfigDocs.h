// The configuration documents of the data service, opened from the program
// folder at creation and written back whole at exit, with every reader and
// writer of their elements.
//
//   mTypeXML     "classdict.xml"     classification (read; replaced by the server's file)
//   mConfigXML   "config.xml"        shipped with the program, read only
//   mCustomXML   "custom.xml"        the user's and the machine's settings
//   mCodeXML     "CD/CodeCRCs.xml"   CRC of each cached code table
//   mCatalogXML  "CFG/catalog.dat"   catalog groups (user data)
//   mStkInfoXML  (in memory only)
//   mPreAlertXML "CFG/PreAlert.dat"  price alerts
//
// A missing or unreadable file gives an empty document holding only its root
// element (logged). Nothing is written before a save; saves go through
// QSaveFile, so a program that ends abnormally keeps the files of its last
// normal exit. A user file (custom.xml, catalog.dat, PreAlert.dat) that could
// not be read is copied aside ("custom.xml.bad") before the first save
// replaces it.
//
// API summary
//   open/save     TConfigDocs(programDir) opens everything in start-up order;
//                 mSaveOnExit() (custom.xml + CD/CodeCRCs.xml), mSaveCustomXML,
//                 mSaveCodeXML, mSaveCatalogXML, mSavePreAlertXML, mDocState
//   classdict     mTypeXMLBytes, mStoreTypeXML(bytes) (new file from the server)
//   config.xml    mReadServerAddresses -> QList<TSERVADDR>, mReadWebAddresses,
//                 mReadListTabs -> TListTabsConfig (for TSecurityRegistry::mSetListTabs),
//                 mReadClassRightMenu, mReadHotkeys, mReadFormulas,
//                 GetCommIndexNode, mReadCommIndex
//   list fields   FPLFieldSets (catalog, default, special and user sets) and
//                 mLoadPLFields ... mLoadPLCusFields, mPLBackToDefault,
//                 mPLReplaceField, mPLInsertField, mPLDeleteField, mPLSetFieldSize
//   custom.xml    mReadUser/mWriteUser/mSetAutoLogin, GetZXGsNode,
//                 GetImportZXNode, mGetEnteredZX/mSetEnteredZX, mReadStockTags,
//                 mSetTagInXML, mReadCRCs and mSet...CRC, GetCSSNode,
//                 mSetCSSPlateNames
//   view settings one typed read/write pair per setting of custom.xml
//                 (structs in ConfigDocsSettings.h): mRead/mWritePanelWidth,
//                 mRead/mWriteNewsHeight, mRead/mWriteZSSettings,
//                 mRead/mWriteASSettings, mRead/mWriteOverlySettings
//   CodeCRCs      mReadCodeCRCs, mSetCodeCRC
#pragma once

#include "model/ClassDict.h"
#include "model/FieldDefs.h"
#include "net/ConfigDocsSettings.h"
#include "protocol/WireTypes.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// One page of the information page (an "Info" child of "URLs").
struct TUrlRec {
    QString strURL;
    QString strName;
    int iID = -1;                       // its "id" attribute (-1: none)
    bool operator==(const TUrlRec&) const = default;
};

// The web addresses of "URLs" in config.xml.
struct TWebAddresses {
    QString FWebHome;                   // "Home"
    QString FWebClose;                  // "Close"
    QString FUserHome;                  // "UserCenter"
    QString FQQLogURL;                  // "QQLogin"
    QString FF10Home;                   // "F10"
    QString FIdxF10Home;                // "IdxF10"
    QString FFundF10Home;               // "FundF10"
    QString FBundF10Home;               // "BundF10"
    QString FMarketF10Home;             // "MarketF10"
    QString FNewsInfoListRoot;          // "NewsInfoList"
    QString FStkInfoListRoot;           // "StkInfoList"
    QString FOilInfoListRoot;           // "OilInfoList"
    QString FForeignExchangeInfoListRoot;
    QString FGoldInfoListRoot;
    QString FSilverInfoListRoot;
    QString FCopperInfoListRoot;
    QString FAluminumInfoListRoot;
    QString FGoodsFuturesInfoListRoot;
    QString FStockFuturesInfoListRoot;
    QString FForeignStockInfoListRoot;
    QString FFundInfoListRoot;
    QString FDebenturesInfoListRoot;
    QString FPopInfoRoot;               // "PopInfo"
    QString FQuickKeyUrl;               // "QuickKey"
    QString FHistoryMineURL;            // "HistoryMine"
    QString FCurrentMineURL;            // "CurrentMine"
    QString FDownloadURL;               // "Download"
    QString FRollURL;                   // "Roll"
    QList<TUrlRec> FInfoURLs;           // "Info" children, inserted at their "id"
};

// An entry of the list context menus ("ClassRightMenu").
struct TClsRightMnuRec {
    int iID = 0;                        // command number for the main window
    QString strName;
    uint8_t byType = 0;                 // 0: class lists, other: plate groups
    bool operator==(const TClsRightMnuRec&) const = default;
};

// A keyboard-wizard command of "Hotkeys" or "Formulas".
struct TCfgCmdRec {
    int iID = 0;
    QString strCommand;                 // the text typed
    QString strName;
    bool operator==(const TCfgCmdRec&) const = default;
};

// A button of the K-line indicator bar ("CommIndex").
struct TCommIndexRec {
    QString strName;                    // indicator name
    QString strTitle;                   // caption
    bool operator==(const TCommIndexRec&) const = default;
};

// "User" of custom.xml. mstrWD is the protected form, stored as given.
struct TStoredLogin {
    QString mstrID;
    QString mstrWD;
    bool mbRemember = false;
    bool mbAutoLogin = false;
    bool operator==(const TStoredLogin&) const = default;
};

// A "tag" child of "StockTags".
struct TStockTagRec {
    QString mstrCode;                   // full code
    int miTag = 0;
    bool operator==(const TStockTagRec&) const = default;
};

// "CRCs" of custom.xml.
struct TCRCCache {
    uint16_t mwTypeXmlCRC = 0;
    uint16_t mwMarketBaseCRC = 0;
    uint32_t mcFinanceCRC = 0, mcFinanceVer = 0;
    uint32_t mcPowerCRC = 0, mcPowerVer = 0;
    uint32_t mcRollCRC = 0, mcRollVer = 0;
    bool operator==(const TCRCCache&) const = default;
};

// The documents, in the order they are opened.
enum class TCfgDoc { TypeXML, ConfigXML, CustomXML, CodeXML, CatalogXML, StkInfoXML, PreAlertXML };
constexpr int kCfgDocCount = 7;

enum class TCfgDocState {
    Loaded,     // read from its file
    Missing,    // no file (or an empty one): empty document with its root
    Corrupt,    // unreadable or not XML: empty document with its root
    InMemory,   // never read from or written to a file
};

class TConfigDocs {
public:
    // Opens every document relative to programDir (the program passes
    // QCoreApplication::applicationDirPath()).
    explicit TConfigDocs(const QString& programDir);
    // Writes nothing: the owner saves at its normal end (mSaveOnExit).
    ~TConfigDocs() = default;
    TConfigDocs(const TConfigDocs&) = delete;
    TConfigDocs& operator=(const TConfigDocs&) = delete;

    const QString& mProgramDir() const { return FDir; }   // with a trailing "/"
    // Relative file name of a document ("CD/CodeCRCs.xml"); empty for the
    // in-memory one.
    static QString mDocFileName(TCfgDoc doc);
    TCfgDocState mDocState(TCfgDoc doc) const { return FState[size_t(doc)]; }
    QDomDocument& mDoc(TCfgDoc doc);

    QDomDocument mTypeXML;
    QDomDocument mConfigXML;
    QDomDocument mCustomXML;
    QDomDocument mCodeXML;
    QDomDocument mCatalogXML;
    QDomDocument mStkInfoXML;
    QDomDocument mPreAlertXML;

    // --- saving ---------------------------------------------------------------------
    // custom.xml and CD/CodeCRCs.xml, as at the data service's end.
    bool mSaveOnExit();
    bool mSaveCustomXML() { return saveDoc(TCfgDoc::CustomXML); }
    bool mSaveCodeXML() { return saveDoc(TCfgDoc::CodeXML); }
    bool mSaveCatalogXML() { return saveDoc(TCfgDoc::CatalogXML); }
    bool mSavePreAlertXML() { return saveDoc(TCfgDoc::PreAlertXML); }

    // --- classdict.xml --------------------------------------------------------------------
    // The classification file as last read or stored (for parseClassDict).
    const QByteArray& mTypeXMLBytes() const { return FTypeBytes; }
    // A new classification file from the server: written whole, then read
    // again. False (and the old file kept) when it cannot be written.
    bool mStoreTypeXML(const QByteArray& bytes);
    // Reads config.xml again (start-up reloads the local files).
    void mReloadConfigXML() { openDoc(TCfgDoc::ConfigXML); }

    // --- config.xml -------------------------------------------------------------------------
    // "SrvAddr": entries whose "ip" is not 1-31 printable ASCII characters or
    // whose "port" is not 1-65535 are skipped (logged).
    QList<TSERVADDR> mReadServerAddresses() const;
    TWebAddresses mReadWebAddresses() const;
    // "PLTabs"/"PLTabs2" as set ids; the securities model resolves them.
    TListTabsConfig mReadListTabs() const;
    QList<TClsRightMnuRec> mReadClassRightMenu() const;
    QList<TCfgCmdRec> mReadHotkeys() const;
    QList<TCfgCmdRec> mReadFormulas() const;
    QDomElement GetCommIndexNode() const;
    // The salt of the password digest: attribute "PasswordSalt" of "Login";
    // the protocol's own salt when absent.
    QString mPasswordSalt() const;
    QList<TCommIndexRec> mReadCommIndex() const;

    // --- list fields (catalog and default/special sets from config.xml, user
    // sets from custom.xml) -----------------------------------------------------------------
    TPLFieldSets FPLFieldSets;
    void mLoadPLFields() { FPLFieldSets.mLoadPLFields(mConfigXML); }
    void mLoadPLDefFields() { FPLFieldSets.mLoadPLDefFields(mConfigXML); }
    void mLoadPLSpecFields() { FPLFieldSets.mLoadPLSpecFields(mConfigXML); }
    void mResetPLCusFields() { FPLFieldSets.mResetPLCusFields(); }
    void mLoadPLCusFields() { FPLFieldSets.mLoadPLCusFields(mCustomXML); }
    void mPLBackToDefault(int lft) { FPLFieldSets.mPLBackToDefault(mConfigXML, mCustomXML, lft); }
    void mPLReplaceField(int lft, int iIndex, int iID) { FPLFieldSets.mPLReplaceField(mConfigXML, mCustomXML, lft, iIndex, iID); }
    void mPLInsertField(int lft, int iIndex) { FPLFieldSets.mPLInsertField(mConfigXML, mCustomXML, lft, iIndex); }
    void mPLDeleteField(int lft, int iIndex) { FPLFieldSets.mPLDeleteField(mConfigXML, mCustomXML, lft, iIndex); }
    void mPLSetFieldSize(int lft, int iIndex, int iWidth) { FPLFieldSets.mPLSetFieldSize(mConfigXML, mCustomXML, lft, iIndex, iWidth); }

    // --- custom.xml -----------------------------------------------------------------------
    TStoredLogin mReadUser() const;
    void mWriteUser(const TStoredLogin& user);
    void mSetAutoLogin(bool bAuto);

    // "ZXGs" and "ImportZX" (created when `create` is set and they are missing).
    QDomElement GetZXGsNode(bool create = false);
    QDomElement GetImportZXNode(bool create = false);
    // Whether the user (empty = guest, stored as "guest") has imported the
    // watch lists already; mSetEnteredZX records it once, as a child
    // <Item UserName="..."/> of "ImportZX".
    bool mGetEnteredZX(const QString& userName) const;
    void mSetEnteredZX(const QString& userName);

    // "StockTags": <tag id="3" code="SH600000"/> children, read as (code, tag)
    // pairs in document order.
    QList<TStockTagRec> mReadStockTags() const;
    // Sets or updates the security's "tag"; a tag of -1 removes it (and
    // changes nothing when the security has none).
    void mSetTagInXML(const QString& fullCode, int iTag);

    TCRCCache mReadCRCs() const;
    void mSetTypeXmlCRC(uint16_t crc);
    void mSetMarketBaseCRC(uint16_t crc);
    void mSetFinanceCRC(uint32_t crc, uint32_t version);
    void mSetPowerCRC(uint32_t crc, uint32_t version);
    void mSetRollCRC(uint32_t crc, uint32_t version);

    QDomElement GetCSSNode() const;
    // Plates of a plate class arrived: the class "行业" or "概念" updates the
    // condition of its own name, "地域" and "地区" the condition "地区", in the
    // "范围" category of "CSS"; its "Content" becomes plateNames (joined by
    // ";"). False when the class or the condition is not there.
    bool mSetCSSPlateNames(const QString& className, const QString& plateNames);

    // --- CD/CodeCRCs.xml ---------------------------------------------------------------------
    // Exchange index -> CRC of its cached code table (children
    // <CRC id="0" value="..."/> of the root; indexes 0-255).
    QMap<int, uint32_t> mReadCodeCRCs() const;
    void mSetCodeCRC(int iExc, uint32_t crc);

    // --- view settings of custom.xml (ConfigDocsSettings.cpp) ------------------------------
    // Each reader gives the setting with its defaults and validation applied;
    // the readers of whole elements give nothing when the element is missing
    // (the views report "配置文件损坏！"). Writers create what is missing and
    // leave the saving to the owner.
    TPanelWidthSettings mReadPanelWidth() const;
    void mWritePanelWidth(const TPanelWidthSettings& s);
    TNewsHeightSettings mReadNewsHeight() const;
    void mWriteNewsHeight(const TNewsHeightSettings& s);
    TTradeSettings mReadTradeSettings() const;
    void mWriteTradeSettings(const TTradeSettings& s);
    std::optional<TZSSettings> mReadZSSettings() const;
    void mWriteZSSettings(const TZSSettings& s);
    std::optional<TASSettings> mReadASSettings() const;
    void mWriteASSettings(const TASSettings& s);
    std::optional<TOverlySettings> mReadOverlySettings() const;
    void mWriteOverlySettings(const TOverlySettings& s);

private:
    void openDoc(TCfgDoc doc);
    bool saveDoc(TCfgDoc doc);
    QDomElement customChild(const QString& tag, bool create);
    void setCRC(const QString& tag, uint32_t value, const uint32_t* version);

    QString FDir;
    std::array<TCfgDocState, kCfgDocCount> FState{};
    std::array<bool, kCfgDocCount> FKeepAside{};     // copy the unreadable file aside before saving
    QByteArray FTypeBytes;
};

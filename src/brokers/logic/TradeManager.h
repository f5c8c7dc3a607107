// The brokers' trading programs: the shipped catalogue "Tradeconfig.xml"
// (program folder, read only) and the user's own list "Tradecustom.xml"
// (per-user data folder, read and written whole), the default program and
// where a program is installed and started from.
//
// Everything taken from the catalogue is checked before it is used: broker
// ids are short plain names and program ids numbers (the install folder is
// made of them, never of display names), download paths and program files
// are plain relative paths, the download root is https (or http on this
// machine), and each program carries the SHA-256 of its archive ("Sha256"),
// which the download must match before it is unpacked.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

struct TTradeSoftware {
    int miID = 0;
    QString mstrBrokerID;
    QString mstrBrokerName;
    QString mstrName;
    QString mstrURL;        // below the download root
    QString mstrExeFile;    // inside the install folder; full path when added by hand
    QString mstrLogoFile;
    QByteArray mSha256;     // of the archive (catalogue programs)

    bool mIsCustom() const;
    bool mSameAs(const TTradeSoftware& o) const { return miID == o.miID && mstrBrokerID == o.mstrBrokerID; }
};

struct TBroker {
    QString mstrID;
    QString mstrName;
    QString mstrPY;
    QString mstrLogoFile;
    QList<TTradeSoftware> mSoftwares;
};

struct TBrokerCatalog {
    QString mstrName;
    QString mstrCaption;
    QList<TBroker> mBrokers;
};

struct TTradeConfig {
    QUrl FTradeRoot;
    QList<TBrokerCatalog> mBrokerCatalogs;
};

inline constexpr const char* kCustomBrokerID = "FFFFFFFF";

// Reads "Tradeconfig.xml". Brokers and programs that fail the checks above
// are dropped (logged); false only for a document that is not one.
bool ParseTradeConfig(QByteArrayView xml, TTradeConfig& config, QString* error);
// https, or http to a loopback address; nothing else.
bool IsAllowedDownloadUrl(const QUrl& url);
// A broker id usable as a folder name: 1-32 of A-Z, a-z, 0-9, "_" and "-".
bool IsPlainId(const QString& id);

class TTradeManager {
public:
    // Reads "Tradeconfig.xml" from the program folder and "Tradecustom.xml"
    // from the data folder; missing files leave the lists empty.
    TTradeManager(const QString& programDir, const QString& dataDir);

    const TTradeConfig& mConfig() const { return FConfig; }
    const QList<TTradeSoftware>& mCustomTS() const { return FCustomTS; }
    int miDefaultTS() const { return FDefault; }

    // The caption of the default menu entry: "默认委托" without a default,
    // else the broker name (catalogue program) or the program's own name.
    QString mDefaultCaption() const;
    // The row of the program with that identity (broker id and program id)
    // in the user's list, or -1.
    int mIndexOf(const TTradeSoftware& ts) const;
    bool mHas(const TTradeSoftware& ts) const;

    // Each saves "Tradecustom.xml"; false when it cannot be written (the
    // list in memory is then as before).
    bool mAddAppNode(const TTradeSoftware& ts, bool bDefault);
    bool mSetDefaultNode(const TTradeSoftware& ts);
    // Removes the program with that identity (broker id and program id).
    bool mDeleteCustom(const TTradeSoftware& ts);
    int mGetNewCustomID() const;

    // Where a catalogue program is unpacked: <data>/Trade/<broker id>/<id>.
    QString mInstallDir(const TTradeSoftware& ts) const;
    QUrl mDownloadUrl(const TTradeSoftware& ts) const;
    // The program file to start, resolved inside its install folder (or the
    // hand-added full path) and executable; empty with a reason otherwise.
    QString mProgramPath(const TTradeSoftware& ts, QString* why) const;
    QString mCustomFile() const;
    // Starts the program (mProgramPath) in its folder: a catalogue program
    // in its install folder, a hand-added one in the folder of its file.
    // False with a reason when it cannot be started.
    bool mStartProgram(const TTradeSoftware& ts, QString* why) const;

    // The per-user data folder of the brokers' programs and the user's list
    // ($XDG_DATA_HOME/Velmora, by default ~/.local/share/Velmora).
    static QString UserDataDir();

private:
    bool save(const QList<TTradeSoftware>& list, int def);

    QString FDataDir;
    TTradeConfig FConfig;
    QList<TTradeSoftware> FCustomTS;
    int FDefault = -1;
};

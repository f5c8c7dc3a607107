// What the data service tells the main window. The main window implements
// these display operations and routes them to the current page and its
// panels; every operation has an empty default so that a receiver overrides
// only what it shows.
#pragma once

#include <QList>
#include <QString>

class TDataDisplay {
public:
    virtual ~TDataDisplay() = default;

    // Start-up synchronisation progress.
    virtual void mDispTypeXML() {}
    virtual void mDispMarketInfo() {}
    virtual void mDispCodeTable(int iExc) {}
    virtual void mDispFinance(int records) {}
    virtual void mDispPower(int records) {}
    virtual void mDispRoll() {}
    virtual void mDispPlankSubClass(int iTab) {}

    // Server-pushed re-initialisation of the listed exchanges: started and done.
    virtual void mMarketInitalNotify(const QList<int>& exchanges) {}
    virtual void mMarketInitalHandledNotify(const QList<int>& exchanges) {}

    // Account.
    virtual void mDispLogin(int result) {}
    virtual void mDispDownloadZX(int result) {}
    virtual void mDispDownloadCtlg(int result) {}

    // The end of start-up: the main window creates its shared frames and
    // starts the periodic requests.
    virtual void mAfterInit() {}
    // The start-up could not complete: the login is cancelled and asked again
    // with this hint.
    virtual void mDispInitFailed(const QString& hint) {}
    // The connection dropped after it had been established.
    virtual void mDispConnectionLost() {}
};

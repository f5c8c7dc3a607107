// Today's information mines from the information service: the "CurMine.ind"
// files of SH and SZ, fetched once after start-up and merged into the
// securities' current markers next to those of the quote server (33032).
#pragma once

#include "web/logic/NewsRules.h"

#include <QObject>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TCommodity;
class TDataService;

class TMinesAsk : public QObject {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 10000;

    TMinesAsk(TDataService& ADataService, QObject* AParent = nullptr);
    // Fetches the SH file, then the SZ file, of the trading day (yyyymmdd;
    // 0: the SH exchange's trading date, else today). A file that cannot be
    // fetched adds nothing; the other market is still fetched.
    void mStart(uint32_t ADay = 0);
    // The address of a market's file for a day on the information server.
    static QString mFileAddress(const QString& AFileRoot, const QString& AMarket, const QString& ADay);

    // A security gained markers (its chart may show them).
    std::function<void(TCommodity*)> FOnAdded;

signals:
    // Both markets were fetched; the number of markers added.
    void finished(int added);

private:
    void fetch(int AMarket);
    void onReply(QNetworkReply* AReply, int AMarket);

    TDataService& FDS;
    QNetworkAccessManager* FNet;
    QString FDay;
    int FAdded = 0;
};

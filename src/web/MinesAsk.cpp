/*
 * Fetches the day's mine files of the SH and SZ markets one after the other. Each line of a file
 * is merged into the current markers of the security with that code. The count of markers added is
 * reported through finished.
 */
#include "web/MinesAsk.h"

#include "model/Commodity.h"
#include "model/ExcInfo.h"
#include "model/SecurityRegistry.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <iterator>

namespace {
const char* const kMarkets[] = {"SH", "SZ"};

// The web root of the reading addresses: the information server's origin.
QString originOf(const QString& address)
{
    const QUrl u(address);
    // Keeps only scheme, host and port, without a trailing slash.
    return u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash).toString();
}
}  // namespace

TMinesAsk::TMinesAsk(TDataService& ADataService, QObject* AParent)
    : QObject(AParent), FDS(ADataService), FNet(new QNetworkAccessManager(this))
{
}

QString TMinesAsk::mFileAddress(const QString& AFileRoot, const QString& AMarket, const QString& ADay)
{
    QString root = AFileRoot;
    if (!root.endsWith(u'/')) root += u'/';
    // A slash is added to the root if it has none, then HDRoot/xxdlNews/Current/, the market, the
    // day and CurMine.ind follow.
    return root + QStringLiteral("HDRoot/xxdlNews/Current/") + AMarket + u'/' + ADay + QStringLiteral("/CurMine.ind");
}

void TMinesAsk::mStart(uint32_t ADay)
{
    if (!ADay) {
        const int sh = FDS.mRegistry().mGetExcIndex(wire::kPrefixSH);
        const TExcInfo* e = sh >= 0 ? FDS.mRegistry().mGetExcInfo(sh) : nullptr;
        // Falls back to the SH exchange's date when the registry has one that is not zero, else to
        // today's local date as a yyyyMMdd number.
        ADay = e && e->mcDate ? e->mcDate : uint32_t(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toUInt());
    }
    FDay = QString::number(ADay);
    FAdded = 0;
    fetch(0);
}

void TMinesAsk::fetch(int AMarket)
{
    if (AMarket >= int(std::size(kMarkets))) {
        emit finished(FAdded);
        return;
    }
    const QUrl url(mFileAddress(FDS.mWebAddresses().FCurrentMineURL, QLatin1String(kMarkets[AMarket]), FDay));
    // A bad or non-HTTP address skips to the next market at once, so finished is still emitted.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) return fetch(AMarket + 1);
    QNetworkRequest req(url);
    req.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* r = FNet->get(req);
    connect(r, &QNetworkReply::finished, this, [this, r, AMarket] { onReply(r, AMarket); });
}

void TMinesAsk::onReply(QNetworkReply* AReply, int AMarket)
{
    AReply->deleteLater();
    const QByteArray text = AReply->error() == QNetworkReply::NoError ? AReply->readAll() : QByteArray();
    const QString market = QLatin1String(kMarkets[AMarket]);
    const QString webRoot = originOf(FDS.mWebAddresses().FCurrentMineURL);
    for (const news::TMineLine& line : news::ParseMines(text, market, FDay, webRoot)) {
        TCommodity* c = FDS.mRegistry().mGetCommByCode(line.fullCode);
        // Lines for unknown codes, or lines that MergeMine does not add, are not counted and do
        // not call FOnAdded.
        if (!c || !news::MergeMine(c->mCurrentMines, line)) continue;
        ++FAdded;
        if (FOnAdded) FOnAdded(c);
    }
    fetch(AMarket + 1);
}

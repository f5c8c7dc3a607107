// The screener's readers: the condition catalogue ("CSS" of custom.xml) and
// a strategy's selection text (from "catalog.dat" or the server), read
// together: the same bytes are tried as both, then the chips and filter
// rows the two give are built and run on a few stocks.
#include "screener/ScreenerCatalog.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QDomDocument doc;
    TCssCatalog cat;
    if (doc.setContent(bytes)) {
        QDomElement css = doc.documentElement();
        if (css.tagName() != QLatin1String("CSS")) css = css.firstChildElement(QStringLiteral("CSS"));
        cat = TCssCatalog::mLoad(css);
        for (const TCssCategory& c : cat.mCategories)
            for (const TCssCondition& d : c.mConditions) (void)d.mShownOptions();
    }
    const QJsonObject sel = screensel::FromText(QString::fromUtf8(bytes)).value_or(QJsonObject());
    (void)screensel::Chips(cat, sel);
    TScreenList stocks(3);
    stocks[0].mPlanks = {QStringLiteral("银行"), QStringLiteral("上海")};
    stocks[1].msNew = 12;
    TQxStockSelecter::DoExcute(stocks, screensel::Conditions(cat, sel));
    TCatalog ctlg;
    ctlg.mstrOder = QString::fromUtf8(bytes.left(64));
    (void)screenstrategy::Entries(ctlg);
    (void)screenstrategy::FreeGroup(ctlg);
    return 0;
}

// The browser: an F10 page of the demo server's web side shown in a browser
// control, warm (the engine and the page's server already up), from the
// load asked to the load ended, alternating between two securities.
#include <benchmark/benchmark.h>

#include "demo/Market.h"
#include "web/BaseWebFrame.h"
#include "web/DemoWeb.h"
#include "web/WebRuntime.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <memory>

namespace {

struct WebBench {
    WebBench()
    {
        demo::MarketOptions o;
        o.seed = 5;
        o.securities = 400;
        market = std::make_unique<demo::Market>(o);
        market->startDay(QDate(2025, 12, 12));
        market->setSecond(10 * 3600 + 31 * 60);
        site = std::make_unique<demo::DemoWeb>(*market, nullptr, QString());
        QString err;
        site->listen(QHostAddress::LocalHost, 0, &err);
        runtime = std::make_unique<TWebRuntime>(dir.path());
        view = std::make_unique<TWebView>(nullptr);
        view->resize(1600, 800);
        view->show();
        for (const demo::Security& s : market->securities())
            if (s.type == ctSTOCK && codes.size() < 2) codes << QString::fromLatin1(s.code);
    }
    bool show(const QString& code)
    {
        bool ended = false;
        auto c = QObject::connect(view.get(), &TWebView::loadEnded, [&](bool) { ended = true; });
        view->mLoad(site->base() + QStringLiteral("/f10/stock/") + code + QStringLiteral(".html"));
        QDeadlineTimer deadline(20000);
        while (!ended && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(c);
        return ended;
    }
    QTemporaryDir dir;
    std::unique_ptr<demo::Market> market;
    std::unique_ptr<demo::DemoWeb> site;
    std::unique_ptr<TWebRuntime> runtime;
    std::unique_ptr<TWebView> view;
    QStringList codes;
};

void BM_F10PageShown(benchmark::State& state)
{
    WebBench b;
    // Warm: the engine, its renderer and both pages once.
    b.show(b.codes.value(0));
    b.show(b.codes.value(1));
    int i = 0;
    for (auto _ : state)
        if (!b.show(b.codes.value(++i % 2))) state.SkipWithError("the page did not load");
}
BENCHMARK(BM_F10PageShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TWebRuntime::mBeforeApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

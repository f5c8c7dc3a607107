// Shared pieces of the shell forms tests: a program folder with a data
// service that is not connected (paths and the configuration documents),
// securities made by hand, and the hint boxes collected instead of shown.
#pragma once

#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/frames/QxBaseFrame.h"
#include "support/DemoHarness.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace formstest {

// Hint boxes as "title|text" while it lives.
struct HintSink {
    HintSink()
    {
        qxdlg::SetMessageSink([this](const QString& title, const QString& text, bool) {
            hints << title + QLatin1Char('|') + text;
            return false;
        });
    }
    ~HintSink() { qxdlg::SetMessageSink({}); }
    QStringList hints;
};

// A program folder of its own and a data service over it that never connects.
struct OfflineProgram {
    OfflineProgram()
    {
        harness::writeConfig(dir.path(), 1);
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral(NETDLL_PATH));
        TShellServices s;
        s.mDataService = ds.get();
        services = std::make_unique<TShellServicesScope>(s);
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
    std::unique_ptr<TDataService> ds;
    std::unique_ptr<TShellServicesScope> services;
};

inline std::unique_ptr<TCommodity> makeComm(uint16_t prefix, const QString& code, const QString& name, int exc)
{
    auto c = std::make_unique<TCommodity>();
    c->set_mwExcPre(prefix);
    c->set_mstrCode(code);
    c->set_mstrName(name);
    c->set_miExc(exc);
    return c;
}

}  // namespace formstest

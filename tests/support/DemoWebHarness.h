// The demo server's web side for tests: on an ephemeral loopback port,
// over the market and accounts of a running demo server.
#pragma once

#include "support/DemoHarness.h"

#include "demo/DemoServer.h"
#include "protocol/Auth.h"
#include "web/DemoWeb.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace harness {

// Null (and a test failure saying why) when it cannot listen.
inline demo::DemoWeb* startDemoWeb(DemoServerFixture& AServer)
{
    auto* site = new demo::DemoWeb(AServer.server->market(), AServer.server->accounts(),
                                   QString::fromLatin1(wire::kDefaultPasswordSalt));
    QString err;
    if (!site->listen(QHostAddress::LocalHost, 0, &err)) {
        ADD_FAILURE() << "demo web side: " << err.toStdString();
        delete site;
        return nullptr;
    }
    return site;
}

}  // namespace harness

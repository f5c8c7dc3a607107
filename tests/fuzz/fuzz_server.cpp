// One client's byte stream through the demo server's request handling: cut
// into requests as the server cuts its socket input (a body above the limit
// ends the stream, as it drops the client), each request handled by one
// session, then the session's pushes collected.
// The session has no account store: hashing passwords would make each run
// take a tenth of a second, and the store's own limits are tested directly.
#include "ServerFuzz.h"

#include "demo/Sorting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static demo::SortCache sortCache;
    demo::Session session(fuzz::demoMarket(), nullptr, &sortCache);
    session.setPeer(QStringLiteral("127.0.0.1"));
    QList<QByteArray> out;
    fuzz::forEachRequest(data, size, [&](const TCMDHEAD& h, const QByteArray& body) {
        out.clear();
        session.handle(h, body, out);
    });
    out.clear();
    session.collectPushes(out);
    return 0;
}

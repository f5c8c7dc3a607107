// Network transport loaded by the programs at run time (libNetDLL.so beside
// them). Two C exports, looked up by name:
//
//   InitNet(pAddr, cb)  pAddr points to a TMULSERVADDR block (m_nNum addresses
//                       from m_ServAddr on, m_ucTimeOut seconds per attempt,
//                       0 = default). Stops whatever ran before, then one I/O
//                       thread tries the addresses in order and keeps the
//                       connection. InitNet(nullptr, nullptr) stops the
//                       transport; once it has returned no callback comes.
//   NetAsk(pBuf)        pBuf points to a TCMDHEAD followed by m_nLen body bytes;
//                       the bytes are copied before the call returns and sent
//                       once connected. Requests still queued when the
//                       connection ends are dropped.
//
// The callback runs on the transport thread:
//   iType 0  one whole message (12-byte header + body), nLen bytes at pData
//   iType 1  connected; pData = the TSERVADDR reached, nLen = 34
//   iType 2  the established connection was lost; pData = its TSERVADDR
//   iType 3  no address could be reached; pData = nullptr, nLen = 0
// pData is only valid during the call. After event 2 or 3 the transport stays
// idle until the next InitNet.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*NetCallback)(int iType, void* pData, int nLen);

enum TNetEventKind {
    netData = 0,
    netConnected = 1,
    netLost = 2,
    netNoServer = 3,
};

#define NETDLL_EXPORT __attribute__((visibility("default")))

// Both return 0 when the call was accepted and -1 when it was refused.
NETDLL_EXPORT int InitNet(void* pAddr, NetCallback cb);
NETDLL_EXPORT int NetAsk(void* pBuf);

// Types of the two exports as resolved by the programs.
typedef int (*InitNetFunc)(void* pAddr, NetCallback cb);
typedef int (*NetAskFunc)(void* pBuf);

#ifdef __cplusplus
}
#endif

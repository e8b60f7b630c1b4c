/*
 * Hands every caller the host stored by SetScreenHost, or a default-built host while none is
 * stored or after null is stored; the base Results answers one shared, empty store.
 */
#include "screen_host.h"

#include <atomic>

namespace {

// Without a frame: neutral answers and an empty store.
CScreenHost& PlainHost()
{
    static CScreenHost host;
    return host;
}

std::atomic<CScreenHost*>& Installed()
{
    static std::atomic<CScreenHost*> host{nullptr};
    return host;
}

}  // namespace

CScreenHost& ScreenHost()
{
    CScreenHost* host = Installed().load();
    return host ? *host : PlainHost();
}

void SetScreenHost(CScreenHost* host) { Installed().store(host); }

CResultStore& CScreenHost::Results()
{
    static CResultStore none;
    return none;
}

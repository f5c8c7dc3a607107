/*
 * Holds the installed service set as a function-local static. Get reads it, and a scope swaps its
 * own set in and puts the earlier set back when the scope ends.
 */
#include "shell/frames/ShellServices.h"

#include <utility>

namespace {
TShellServices& installed()
{
    static TShellServices s;
    return s;
}
}  // namespace

const TShellServices& TShellServices::Get() { return installed(); }

TShellServicesScope::TShellServicesScope(TShellServices AServices) : FPrevious(std::exchange(installed(), std::move(AServices))) {}

TShellServicesScope::~TShellServicesScope() { installed() = std::move(FPrevious); }

#include "widgets/FormHost.h"

namespace {
// The application object, the one process-wide object the program names; the widget layer holds
// it through this interface, since the layer may not know the desktop layer it belongs to.
FormHost* host = nullptr;
}   // namespace

FormHost* CurrentFormHost() { return host; }

void SetFormHost(FormHost* newHost) { host = newHost; }

#include "widgets/FormHost.h"

namespace {
FormHost* host = nullptr;
}

FormHost* CurrentFormHost() { return host; }

void SetFormHost(FormHost* newHost) { host = newHost; }

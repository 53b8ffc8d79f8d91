// Without windows there is nowhere to show a notice.
#include "catalogue/delegate.h"

TEventLogger::ShowNotice DefaultShowNotice() { return {}; }

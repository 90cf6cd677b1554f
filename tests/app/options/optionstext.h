#pragma once
// The options window's texts as the installed translation gives them: the
// German source text translated in the window's context.
#include "app/options/orvoptionswindow.h"

#include <QtCore/QString>

namespace optionstest {

inline QString Tr(const char *text) { return OrvOptionsWindow::tr(text); }

} // namespace optionstest

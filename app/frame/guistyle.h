#pragma once
// The look every window of the frame shares: the theme's style codes, the
// icons of the application's icon theme "silk" and the frame's resources.
//
// Style texts name theme colours by code ("#STYLE_BACKGROUND",
// "#STYLE_BORDERCOLOR+1", "#STYLE_TEXTCOLOR-4" ...) and are resolved when a
// widget is styled. The main window installs the resolver of the current
// theme; until then the default style resolves them, so every widget can be
// built and tested without a main window.

#include <QtCore/QString>
#include <QtGui/QIcon>

#include <functional>

namespace GUI {

using StyleSheetResolver = std::function<QString(const QString &styleSheet)>;

// Installs the resolver of the current theme; null returns to the default.
void SetStyleSheetResolver(StyleSheetResolver resolver);

// The style text with every style code replaced by its value: colours as six
// hexadecimal digits without "#", radii and font sizes in pixels.
QString ReplaceStyleSheetCodes(const QString &styleSheet);

// The icon of that name in the current icon theme; the frame's own picture of
// it (":/icons/silk/16/<name>") while no theme provides it.
QIcon ThemeIcon(const QString &name);

// Registers the frame's resources (icons, cursors). They live in a static
// library, where nothing else would pull their registration into a program;
// every frame class that uses them calls this before it does.
void InitFrameResources();

} // namespace GUI

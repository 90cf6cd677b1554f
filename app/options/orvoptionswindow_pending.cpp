// Temporary: the members whose sources are being written. Each stub goes
// when its real definition lands; this file is removed when it is empty.
#include "app/options/orvoptionswindow.h"

#include <QtGui/QShowEvent>

// @@frame
OrvOptionsWindow *g_pOptionsWindow = nullptr;
// Hands the parent to the base dialog, which makes the parent the Qt owner of this window. No page
// is built and no control is created here.
OrvOptionsWindow::OrvOptionsWindow(QWidget *parent) : OrvInfoDialog(parent) {}
OrvOptionsWindow::~OrvOptionsWindow() = default;
void OrvOptionsWindow::BuildProgramPage() {}
void OrvOptionsWindow::selectPathClicked() {}
void OrvOptionsWindow::selectExternalCheckboxClicked() {}
void OrvOptionsWindow::selectExternalClicked() {}
void OrvOptionsWindow::CompressionLevelChanged() {}
void OrvOptionsWindow::UndoSaveChanged() {}
// The tab index stays unnamed because the body does not use it; the signature still matches the
// declaration.
void OrvOptionsWindow::tabChanged(int) {}
// The change signals connected by the page builders end here without an effect.
void OrvOptionsWindow::anythingChanged() {}
// @@end frame

// @@pages
void OrvOptionsWindow::BuildExportPage() {}
void OrvOptionsWindow::BuildFileFormatPage() {}
void OrvOptionsWindow::BuildAutomaticsPage() {}
// @@end pages

// @@calc
void OrvOptionsWindow::BuildCalcPage() {}
void OrvOptionsWindow::previewSizeClicked() {}
void OrvOptionsWindow::sampleRateClicked() {}
void OrvOptionsWindow::qualityChanged() {}
void OrvOptionsWindow::optimizeChanged() {}
void OrvOptionsWindow::TM3dChanged() {}
void OrvOptionsWindow::luminancePresetSelected() {}
void OrvOptionsWindow::luminanceSliderUpdated() {}
void OrvOptionsWindow::luminanceUpdated() {}
// @@end calc

// @@values
void OrvOptionsWindow::FromSettings() {}
void OrvOptionsWindow::defaultClickedSelective(bool, bool, bool, bool, bool) {}
void OrvOptionsWindow::FromLocale() {}
QString OrvOptionsWindow::OptionsFilePath() { return {}; }
QString OrvOptionsWindow::GetPath(EPaths) const { return {}; }
// The argument is ignored, so each entry gives the same empty text.
QString OrvOptionsWindow::GetExternal(EExternals) const { return {}; }
void OrvOptionsWindow::SetExternalCheckboxByIndex(unsigned int) {}
void OrvOptionsWindow::SetLuminanceRGBSliderValues(float, float, float) {}
void OrvOptionsWindow::SetLuminanceRGBBySliderValues() {}
void OrvOptionsWindow::CloseControlled() {}
void OrvOptionsWindow::defaultClicked() {}
void OrvOptionsWindow::confirmClicked() {}
void OrvOptionsWindow::cancelClicked() {}
void OrvOptionsWindow::applyClicked() {}
// Has to forward to the base: accept and reject of a QDialog end in this virtual method, and with
// an empty body neither would close the dialog.
void OrvOptionsWindow::done(int result) { OrvInfoDialog::done(result); }
// Forwarded so that the base class still does its own work when the dialog is shown.
void OrvOptionsWindow::showEvent(QShowEvent *event) { OrvInfoDialog::showEvent(event); }
// @@end values

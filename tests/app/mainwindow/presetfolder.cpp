// The main window builds the presets dock, which needs the installation's
// system presets; the test executables do not live in the installation's
// program folder, so the dock is pointed at the build tree's presets before
// any test runs.
#include "app/postprocessing/orvpresetsdockwidget.h"

namespace {

const bool s_bPresetFolderSet = [] {
    OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_TEST_INSTALLATION_DIR "/settings/"));
    return true;
}();

} // namespace

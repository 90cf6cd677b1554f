// The interface takes the user's colours: the eleven actions of the
// "Styles..." and "Fontsize..." menus choose one of seven fixed styles, a
// free colour with or without round corners, and one of three font sizes.
// The choice is kept in "stylecode.ini"; only a real change re-styles the
// window and its docks.

#include "app/mainwindow/orvmainwindow.h"

#include "app/operatordock/orvoperatordockwidget.h"
#include "app/mainwindow/orvstyle.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/orvstyleselectwindow.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvinfodockwidget.h"
#include "model/exposure.h"

#include <QtGui/QAction>

#include <algorithm>
#include <iterator>

namespace {

// What "StyleSheet 1" to "StyleSheet 7" stand for: the code, the colour kept
// as the free style's start colour, and its corners.
struct SFixedStyle
{
    int code;
    int colour;
    bool rounded;
};

constexpr SFixedStyle kFixedStyles[7] = {
    {0, 0x635f67, true},  {1, 0x67675f, false}, {2, 0x676767, true},  {3, 0xbfbfbf, false},
    {4, 0x5f5f67, true},  {5, 0x6f5f5f, false}, {6, 0x6f675f, true},
};

} // namespace

GUI::SStyleState OrvMainWindow::CurrentStyleState() const
{
    GUI::SStyleState state;
    state.code = m_iStyleCode;
    state.colour = m_iStyleColor;
    state.rounded = m_bStyleBorder;
    state.fontSize = m_iStyleFontSize;
    return state;
}

void OrvMainWindow::StyleCodeToFolderSettings(int code, int colour, bool border, int fontSize)
{
    // The outcome of the write is not examined: the style is in force for
    // this run in any case.
    OrvStyle::WriteStyleState(OrvStyle::StyleSettingsFile(m_strUserPath), {code, colour, border, fontSize});
    m_iStyleCode = code;
    m_iStyleColor = colour;
    m_bStyleBorder = border;
    m_iStyleFontSize = fontSize;
}

int OrvMainWindow::StyleCodeFromFolderSettings() const
{
    return OrvStyle::ReadStyleCode(OrvStyle::StyleSettingsFile(m_strUserPath));
}

int OrvMainWindow::StyleColorFromFolderSettings() const
{
    return OrvStyle::ReadStyleColor(OrvStyle::StyleSettingsFile(m_strUserPath));
}

bool OrvMainWindow::StyleBorderFromFolderSettings() const
{
    return OrvStyle::ReadStyleBorder(OrvStyle::StyleSettingsFile(m_strUserPath));
}

int OrvMainWindow::StyleFontSizeFromFolderSettings() const
{
    return OrvStyle::ReadStyleFontSize(OrvStyle::StyleSettingsFile(m_strUserPath));
}

void OrvMainWindow::styleSheetActClicked()
{
    const QAction *source = qobject_cast<QAction *>(sender());
    const auto styleIt = std::find(m_apStyleSheetAct.cbegin(), m_apStyleSheetAct.cend(), source);
    const auto fontIt = std::find(m_apFontSizeAct.cbegin(), m_apFontSizeAct.cend(), source);
    if (!source || (styleIt == m_apStyleSheetAct.cend() && fontIt == m_apFontSizeAct.cend()))
        return;

    const int storedCode = StyleCodeFromFolderSettings();
    const int storedColour = StyleColorFromFolderSettings();
    const bool storedBorder = StyleBorderFromFolderSettings();
    const int storedFontSize = StyleFontSizeFromFolderSettings();

    // A font-size action keeps the stored corners as well as the stored code
    // and colour: it changes the font size, nothing else.
    int code = storedCode;
    int colour = storedColour;
    bool border = storedBorder;
    int fontSize = storedFontSize;
    const qsizetype styleIndex = std::distance(m_apStyleSheetAct.cbegin(), styleIt);
    if (styleIt != m_apStyleSheetAct.cend() && styleIndex > 0) {
        const SFixedStyle &fixed = kFixedStyles[styleIndex - 1];
        code = fixed.code;
        colour = fixed.colour;
        border = fixed.rounded;
    } else if (styleIt != m_apStyleSheetAct.cend() && m_pStyleSelectWindow) {
        // A discarded dialog hands back what it was given.
        m_pStyleSelectWindow->SetData(storedColour, storedBorder);
        m_pStyleSelectWindow->exec();
        colour = m_pStyleSelectWindow->CurrentColor();
        border = m_pStyleSelectWindow->CurrentRound();
        if (colour != storedColour || border != storedBorder)
            code = GUI::kFreeStyleCode;
    }
    if (fontIt != m_apFontSizeAct.cend())
        fontSize = int(std::distance(m_apFontSizeAct.cbegin(), fontIt));

    StyleCodeToFolderSettings(code, colour, border, fontSize);
    if (code == storedCode && colour == storedColour && border == storedBorder && fontSize == storedFontSize) {
        // Nothing to re-style; the triggered action only lost or gained its
        // check mark, which goes back to the style in force.
        OrvStyle::UpdateStyleMenu(m_pStyleMenu, m_apStyleSheetAct, m_iStyleCode);
        OrvStyle::UpdateFontSizeMenu(m_pFontMenu, m_apFontSizeAct, m_iStyleFontSize);
        return;
    }
    restyleAfterStyleChange();
}

void OrvMainWindow::restyleAfterStyleChange()
{
    const GUI::SStyleState state = CurrentStyleState();
    // The redraws below end with pictures that measure no frame colour (the
    // histogram, the preset tiles) and leave the neutral grey behind; the
    // photo shown again at the end keeps the frame colour it has now.
    unsigned char frame[3] = {0, 0, 0};
    if (m_pImagePreview)
        std::copy(m_pImagePreview->FrameColor(), m_pImagePreview->FrameColor() + 3, frame);
    OrvStyle::UpdateStyleMenu(m_pStyleMenu, m_apStyleSheetAct, m_iStyleCode);
    OrvStyle::UpdateFontSizeMenu(m_pFontMenu, m_apFontSizeAct, m_iStyleFontSize);
    // The sheet also sets the engine's drawing and background colours.
    OrvStyle::ApplyApplicationStyleSheet(this, state);
    if (m_pImagePreview)
        m_pImagePreview->updateFrameColor(m_pImagePreview->IsAmbientFrame());
    OrvStyle::StyleSendToMenu(m_pSendResultImageToMenu, state);
    if (m_pOrvOperatorDock) {
        m_pOrvOperatorDock->SetOperatorStackedWidgetStylesheet();
        m_pOrvOperatorDock->SetDynamicStylesheets();
    }
    if (m_pPresetsDockWidget) {
        if (m_pPresetsDockWidget->isHidden()) {
            updateExposureDisplay(false, true, false);
        } else if (OrvPresetGroupBox *tile = m_pPresetsDockWidget->GetSelectedPresetGroupBox();
                   tile && m_pCurrentPostProcessing) {
            // The tile's picture is drawn in the style's colours.
            emit tile->labelClicked(tile);
            tile->SetLabelHighlight(true);
            tile->repaint();
        }
    }
    if (m_pPostProcessingDockWidget) {
        m_pPostProcessingDockWidget->SetDynamicStyleSheets();
        if (m_pPostProcessingDockWidget->isVisible())
            m_pPostProcessingDockWidget->repaint();
    }
    UpdateCompareWindow();
    // The start page carries the background colour.
    setDefaultWelcomeTextWithBackground();
    if (m_pInfoDockWidgetStart)
        m_pInfoDockWidgetStart->UpdateText(m_strWelcomeText);
    if (m_pImagePreview && m_pExposureSeries) {
        std::copy(std::cbegin(frame), std::cend(frame), IExposure::sm_pbBackgroundColor);
        m_pImagePreview->OnSwapImage(false);
    }
}

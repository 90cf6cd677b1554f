#pragma once
// The window that adds two presets of the presets dock, A and B, into a new
// user preset that runs the operators of A and then those of B. A, B and the
// combination are shown as tiles with previews; the combination passes
// through two scratch preset files in the per-user folder and is kept only
// when the user confirms it with a name.

#include "app/frame/orvdialogs.h"

#include <QtCore/QString>

class OrvPresetGroupBox;
class OrvPresetsDockWidget;
class QPushButton;
class QShowEvent;
class QTabWidget;
namespace GUI
{
class CComboBox;
}

class OrvPresetCombineWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    static constexpr int kResultPictureWidth = 596;
    static constexpr int kResultPictureHeight = 320;

    OrvPresetCombineWindow(QWidget *parent, OrvPresetsDockWidget *presetsDock);
    ~OrvPresetCombineWindow() override;

    // The scratch files of A and B in the per-user folder.
    static QString TempPathA();
    static QString TempPathB();

    OrvPresetsDockWidget *m_pPresetsDock = nullptr; // not owned
    QPushButton *m_pCombineButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QTabWidget *m_pTabWidget = nullptr;
    GUI::CComboBox *m_pPresetListA = nullptr;
    GUI::CComboBox *m_pPresetListB = nullptr;
    OrvPresetGroupBox *m_pTileA = nullptr;
    OrvPresetGroupBox *m_pTileB = nullptr;
    OrvPresetGroupBox *m_pResultTile = nullptr;
    QString m_strResultPath;
    bool m_bConfirmed = false;

public slots:
    void confirmClicked();
    void cancelClicked();
    void tabChanged(int index);
    void presetSelected(int index);
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};

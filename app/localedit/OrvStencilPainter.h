#pragma once
// The stencil repair window: a modal dialog over the post-processing result
// in which the user places up to 200 stencils over spots and dust. It shows
// the picture repaired by its stencils (or their variation picture), an
// overview, zoom, and the commands to add, resize, search, delete and
// recompute stencils. The stencils stay between openings; they belong to the
// project, which the post-processing dock stores through the accessors here.
//
// The pipeline reads the stencils on its own thread (also the batch
// thread): it gets a copy of the record that the window publishes on the
// GUI thread after every change, never the list while it changes.

#include "app/frame/GUI_Dialog.h"
#include "helper/helper_buffers.h"
#include "helper/helper_types.h"
#include "app/localedit/StencilGeometry.h"
#include "app/localedit/StencilRawData.h"

#include <QtGui/QPixmap>

#include <functional>
#include <mutex>
#include <vector>

class CShortcutHelper;
class CStencilLabel;
class CStencilPainterRadarLabel;
class OrvSlider;
class QImage;
class QPushButton;
class QShortcut;
class QVBoxLayout;
namespace GUI {
class CSlider;
class COpacityGroupBox;
class COpacityLabel;
class COpacityPushButton;
} // namespace GUI

class CStencilPainter : public GUI::CDialog
{
    Q_OBJECT
public:
    static constexpr float fWINDOW_SCALE = 0.85f;
    static constexpr float fDEFAULT_VARIATION_INTENSITY = 0.5f;

    explicit CStencilPainter(QWidget *parent = nullptr);
    ~CStencilPainter() override;

    // Runs the window modally on the picture (RGB48, not owned, never
    // written); false without pixels or with a zero side (the stencils
    // stay), or when the program closed the window; true when the user
    // finished or closed it. The picture is dropped on return.
    bool Show(unsigned short *pixels, unsigned width, unsigned height);
    // Whether the last run of the window changed the stencils.
    bool LastRunChanged() const { return m_bLastRunChanged; }
    unsigned GetNumStencils() const;
    const SStencilData &GetStencilData(unsigned index) const;
    // The record held to its ranges first (SStencilData::Clamped); ignored
    // for an index of 200 or more.
    void SetStencilData(unsigned index, const SStencilData &data);
    // The record last published; any thread.
    void GetStencilRawData(SStencilRawData &data) const;
    void Clear();
    // The stencils follow a geometry edit of their picture (width x height
    // full-size pixels before the edit; rect as StencilAfterGeometryEdit
    // takes it); a stencil whose destination is cut away is removed.
    void ApplyGeometryEdit(EStencilGeometryEdit edit, int width, int height, const Helper::CRect &rect = {});
    void CreateShortcuts(CShortcutHelper *helper);
    // Whether the options ask before deleting; unset: always ask.
    void SetAskBeforeDeleting(std::function<bool()> ask) { m_fnAskBeforeDeleting = std::move(ask); }

    // --- what the view and the overview read ---
    const Helper::SImageMetric &ImageMetric() const { return m_ImageMetric; }
    bool IsNewStencil() const { return m_bNewStencil; }
    bool IsMouseInWindow() const { return m_bMouseInWindow; }
    bool IsShowSources() const { return m_bShowSources; }
    bool IsVariationEnabled() const { return m_bVariationEnabled; }
    bool IsStencilsEnabled() const { return m_bStencilsEnabled; }
    float VariationIntensity() const { return m_fVariationIntensity; }
    const SStencilData &NewStencilData() const { return m_NewStencilData; }
    // 0 the repaired (or variation) picture, 1 the untouched one; null for
    // another index, without resources or without a picture.
    const QPixmap *GetPixmap(unsigned index);
    QRectF GetZoomRect() const;
    bool AreResourcesValid() const;

    CStencilLabel *StencilLabel() const { return m_pStencilLabel; }
    CStencilPainterRadarLabel *RadarLabel() const { return m_pRadarLabel; }
    QPushButton *StencilsActiveButton() const { return m_pStencilsActiveButton; }
    QPushButton *ShowSourcesButton() const { return m_pShowSourcesButton; }
    QPushButton *ShowVariationButton() const { return m_pShowVariationButton; }
    QPushButton *RecalcAllButton() const { return m_pRecalcAllButton; }
    QPushButton *DeleteAllButton() const { return m_pDeleteAllButton; }
    GUI::COpacityPushButton *NewStencilButton() const { return m_pNewStencilButton; }
    GUI::COpacityPushButton *BestMatchButton() const { return m_pBestMatchButton; }
    GUI::COpacityPushButton *DeleteButton() const { return m_pDeleteButton; }
    QPushButton *FinishButton() const { return m_pFinishButton; }
    GUI::CSlider *NewSizeSlider() const { return m_pNewSizeSlider; }
    GUI::CSlider *SizeSlider() const { return m_pSizeSlider; }
    GUI::CSlider *ZoomSlider() const { return m_pZoomSlider; }
    OrvSlider *VariationIntensitySlider() const { return m_pVariationIntensitySlider; }
    GUI::COpacityGroupBox *StencilGroupBox() const { return m_pStencilGroupBox; }
    QShortcut *ZoomInShortcut() const { return m_pZoomInShortcut; }
    QShortcut *NewStencilShortcut() const { return m_pNewStencilShortcut; }
    QShortcut *EnableStencilsShortcut() const { return m_pEnableStencilsShortcut; }
    QShortcut *SizePlusShortcut() const { return m_pSizePlusShortcut; }
    QShortcut *MoveShortcut(int i) const { return m_pMoveShortcuts[i]; }

    void Reset();
    void Update();
    void UpdateControls();
    void UpdateShortcuts();
    void SetNewStencil(bool on);
    void SetShowSources(bool on);
    void SetStencilsEnabled(bool on);
    void SetVariationEnabled(bool on);

public slots:
    void OnUpdate();
    void OnSetNewStencil(bool on);
    void OnCreatePixmap();
    void OnZoomUpdated();
    void OnEnableVariation(bool on);
    void OnVariationIntensityUpdated();
    void OnEnableStencils(bool on);
    void OnShowSources(bool on);
    void OnRecalcAll();
    void OnDeleteAll();
    void OnNewStencil(bool on);
    void OnNewSizeUpdated();
    void OnSizeUpdated();
    void OnSizeUpdateFinished();
    void OnBestMatch();
    void OnToggleBestMatch();
    void OnDeleteSelected();
    void OnFinish();
    void OnSelectOther(int forward);
    void OnMoveStencil(int index);
    void OnSizePlus();
    void OnSizeMinus();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void UpdateBestMatch(bool toggle);
    void UpdateSelectedSize(bool finished);
    bool CreateResources(unsigned width, unsigned height);
    void FreeResources();
    bool Confirm(const QString &title, const QString &question, const char *method);
    void Publish();
    void CreateImage(QVBoxLayout *layout);
    void CreateRadarControl(QVBoxLayout *layout);
    void CreateGeneralControls(QVBoxLayout *layout);
    void CreateStencilControl(QVBoxLayout *layout);
    void CreatePageControls(QVBoxLayout *layout);

    std::vector<SStencilData> Stencils() const;

    bool m_bLastRunChanged = false;
    int m_iWindowWidth = 0;
    int m_iWindowHeight = 0;
    float m_fVariationIntensity = fDEFAULT_VARIATION_INTENSITY;
    bool m_bShortcutsCreated = false;
    bool m_bUpdatePixmaps = true;
    bool m_bMouseInWindow = false;
    bool m_bNewStencil = false;
    bool m_bVariationEnabled = false;
    bool m_bStencilsEnabled = true;
    bool m_bShowSources = false;
    Helper::SImageMetric m_ImageMetric;
    SStencilData m_NewStencilData;
    Helper::CGrowingBuffer<quint32> m_ARGBBuffer;
    Helper::CGrowingBuffer<quint16> m_RGB48Buffer;
    // The display pictures of GetPixmap; valid while the resources exist.
    bool m_bResources = false;
    QPixmap m_Pixmaps[2];
    CStencilLabel *m_pStencilLabel = nullptr;
    CStencilPainterRadarLabel *m_pRadarLabel = nullptr;
    QPushButton *m_pStencilsActiveButton = nullptr;
    QPushButton *m_pShowSourcesButton = nullptr;
    QPushButton *m_pShowVariationButton = nullptr;
    QPushButton *m_pRecalcAllButton = nullptr;
    QPushButton *m_pDeleteAllButton = nullptr;
    GUI::COpacityPushButton *m_pNewStencilButton = nullptr;
    GUI::COpacityPushButton *m_pBestMatchButton = nullptr;
    GUI::COpacityPushButton *m_pDeleteButton = nullptr;
    QPushButton *m_pFinishButton = nullptr;
    GUI::CSlider *m_pNewSizeSlider = nullptr;
    GUI::CSlider *m_pSizeSlider = nullptr;
    GUI::CSlider *m_pZoomSlider = nullptr;
    OrvSlider *m_pVariationIntensitySlider = nullptr;
    GUI::COpacityGroupBox *m_pStencilGroupBox = nullptr;
    GUI::COpacityLabel *m_pSelectedLabel = nullptr;
    QShortcut *m_pZoomInShortcut = nullptr;
    QShortcut *m_pZoomOutShortcut = nullptr;
    QShortcut *m_pEnableStencilsShortcut = nullptr;
    QShortcut *m_pNewStencilShortcut = nullptr;
    QShortcut *m_pDeleteSelectedShortcut = nullptr;
    QShortcut *m_pSizePlusShortcut = nullptr;
    QShortcut *m_pSizeMinusShortcut = nullptr;
    QShortcut *m_pSelectShortcuts[2] = {};
    QShortcut *m_pMoveShortcuts[12] = {};

    std::function<bool()> m_fnAskBeforeDeleting;
    mutable std::mutex m_PublishedMutex;
    SStencilRawData m_Published;
};

#pragma once
// The selective painter window: a modal dialog in which masks are painted
// that apply effects locally to the photograph. It owns the masks, the
// composite images, the painter and the panels, and is the hub through which
// they reach each other and the main window. As a project participant it
// keeps its masks in the project's data folder.

#include "app/frame/GUI_Dialog.h"
#include "app/localedit/SePa_ImageContainer.h"
#include "app/localedit/SePa_MaskContainer.h"
#include "app/localedit/SePa_Painter.h"
#include "app/localedit/SelectivePainterWindow.h"
#include "model/project/project.h"

#include <functional>
#include <memory>

class CShortcutHelper;
class CSePa_PaintControls;
class CSePa_CentralControls;
class CSePa_MainControls;
class CSePa_MaskDisplayControls;
class CSePa_MaskControls;
class CSePa_PageControls;
class CSePa_Image;

class CSelectivePainter : public GUI::CDialog, public IProject, public ISelectivePainterWindow
{
    Q_OBJECT
public:
    // What the window needs of the main window. Unset entries answer with
    // nothing (no picture, a cancelled dialog, a failed load).
    struct SHost
    {
        // The current post-processing result and the merged picture before
        // it (RGB48); invalid when there is none.
        std::function<Helper::SImageMetric()> sourceImage;
        std::function<Helper::SImageMetric()> hdrImage;
        std::function<QString()> imageFileDialog;
        std::function<int(const QString &, int, int, unsigned short *)> loadGrey16;
        std::function<void(int, int, const unsigned short *)> saveGrey16;
        // A picture file scaled to width x height into an RGB48 target, with
        // the file's own size; the loader's result code (0 on success).
        std::function<int(const QString &, int, int, unsigned short *, int *, int *)> loadRGB48;
        // The options' "Sicherheitsabfragen immer anzeigen".
        std::function<bool()> askBeforeRemoving;
    };

    static constexpr float fWINDOW_SCALE = 0.9f;

    explicit CSelectivePainter(QWidget *parent = nullptr, bool participate = true);
    ~CSelectivePainter() override;

    void SetHost(SHost host) { m_Host = std::move(host); }
    const SHost &Host() const { return m_Host; }

    // Opens the window modally: true when it ended accepted or rejected,
    // false when it could not open or was closed under program control.
    bool Show();
    // Whether the last run of the window changed the masks or their settings.
    bool LastRunChanged() const { return m_bLastRunChanged; }
    bool Init();
    void Exit();
    void Clear();
    void Update(quint32 flags);

    const SSePa_Data &GetData() const { return m_pPainter->Data(); }
    QString SettingsFilepath(const QString &folder) const;

    void RotateRight();
    void RotateLeft();
    void Flip();
    void Mirror();
    void Crop(const Helper::CRect &rect);

    void ProcessException(const std::exception &e, bool clear);
    void CreateShortcuts(CShortcutHelper *helper);

    // IProject.
    bool SaveProject(CIniFile &project, const QString &folder) const override;
    void LoadProject(const CIniFile &project, const QString &folder) override;

    // ISelectivePainterWindow.
    CSePa_MaskContainer &MaskContainer() override { return *m_pMaskContainer; }
    CSePa_ImageContainer &ImageContainer() override { return *m_pImageContainer; }
    CSePa_Painter &Painter() override { return *m_pPainter; }
    const CSePa_PaintParam &GetPaintParam() const override;
    QColor GetMaskColor() const override;
    Helper::SImageMetric GetSourceImage() const override;
    Helper::SImageMetric GetHDRImage() const override;
    QString ImageFileDialog() override;
    int LoadImageToGrey16Buffer(const QString &path, int width, int height, unsigned short *target) override;
    void SaveGrey16BufferToImage(int width, int height, const unsigned short *data) override;
    // The composite pictures' loader; without a host loader, MP_OUTOFMEMORY
    // (the file was not readable).
    int LoadImageToRGB48Buffer(const QString &path, int width, int height, unsigned short *target, int *sourceWidth,
                               int *sourceHeight);

    CSePa_PaintControls *PaintControls() const { return m_pPaintControls; }
    CSePa_CentralControls *CentralControls() const { return m_pCentralControls; }
    CSePa_MainControls *MainControls() const { return m_pMainControls; }
    CSePa_MaskDisplayControls *MaskDisplayControls() const { return m_pMaskDisplayControls; }
    CSePa_MaskControls *MaskControls() const { return m_pMaskControls; }
    CSePa_PageControls *PageControls() const { return m_pPageControls; }
    CSePa_Image *ImageView() const;

public slots:
    void reject() override;
    void OnClose();
    void OnUpdate(quint32 uiUpdateFlags) { Update(uiUpdateFlags); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    template <class F>
    void Geometry(F &&task);

    SHost m_Host;
    bool m_bLastRunChanged = false;
    std::unique_ptr<CSePa_MaskContainer> m_pMaskContainer;
    std::unique_ptr<CSePa_ImageContainer> m_pImageContainer;
    std::unique_ptr<CSePa_Painter> m_pPainter;
    CSePa_PaintControls *m_pPaintControls = nullptr;
    CSePa_CentralControls *m_pCentralControls = nullptr;
    CSePa_MainControls *m_pMainControls = nullptr;
    CSePa_MaskDisplayControls *m_pMaskDisplayControls = nullptr;
    CSePa_MaskControls *m_pMaskControls = nullptr;
    CSePa_PageControls *m_pPageControls = nullptr;
};

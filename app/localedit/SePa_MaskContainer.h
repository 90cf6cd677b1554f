#pragma once
// Every mask of the selective painter: one 16-bit buffer and one parameter
// record per slot (12 standard, 4 composite, 16 texture; only enabled slots
// get memory), with the selection, a one-step undo, a clipboard, the
// coloured picture of the selected mask and an overlay mask with its
// picture. It follows the main window's geometry commands and writes and
// reads its masks in a project (SePa_Storage.cpp).

#include "app/localedit/SePa_BufferContainer.h"
#include "app/localedit/SePa_MaskDescription.h"

#include <QtCore/QObject>
#include <QtGui/QImage>

#include <array>
#include <memory>

class CIniFile;
struct SSePa_Brush;

using CSePa_MaskBuffer = CSePa_Buffer<Helper::CMono16Buffer>;

class CSePa_MaskContainer : public QObject, public CSePa_BufferContainer<CSePa_MaskBuffer>
{
    Q_OBJECT
public:
    enum EMaskOperations
    {
        eERODE = 0,
        eDILATE = 1,
        eSMOOTH = 2,
    };

    static const QString ID_RESOLUTION;
    static const QString ID_STANDARD_MASK;
    static const QString ID_COMPOSITE_MASK;
    static const QString ID_TEXTURE_MASK;

    explicit CSePa_MaskContainer(ISelectivePainterWindow *painter, QObject *parent = nullptr);
    ~CSePa_MaskContainer() override;

    void Reset();
    // Creates the clipboard, undo and overlay buffers and every enabled mask
    // at size. Masks of another size that hold content are resampled to the
    // new size (nearest pixel) and stay occupied; all other buffers start
    // empty. A container already at size keeps everything.
    // CExceptionInvalidParameter for a side below 1.
    void tCreateMasks(const Helper::CSize &size);
    void DestroyMasks();
    // CSePa_ExceptionMasksNotAvailable when not created.
    void tInit();
    void Exit();
    bool IsInitialised() const { return m_bInitialised; }

    CSePa_MaskBuffer &AccessMask(const CSePa_MaskDescription &mask);
    CSePa_MaskBuffer &AccessSelectedMask() { return AccessMask(m_SelectedMask); }
    CSePa_MaskBuffer &AccessOverlayMask() { return *m_pOverlayMask; }
    SSePa_MaskParam &GetParam(const CSePa_MaskDescription &mask);
    SSePa_MaskParam &GetSelectedMaskParam() { return GetParam(m_SelectedMask); }
    const CSePa_MaskDescription &SelectedMask() const { return m_SelectedMask; }

    bool IsMaskSelected() const;
    bool IsUndoAvailable() const;
    bool IsClipboardAvailable() const;
    const QImage &GetSelectedMaskImage() const;
    const QImage &GetOverlayMaskImage() const;

    void GenerateSelectedMaskImage(const SSePa_Brush &brush);
    void RefreshSelectedMaskImage();
    void GenerateOverlayMaskImage();
    // The partial picture update widens the brush square by margin pixels on
    // every side (2 without softness; the painter adds its softness blur).
    void SetPartialMargin(int margin) { m_iPartialMargin = margin; }

    bool UtilizeSelectedMask(const SSePa_Brush &brush);
    bool ClearSelectedMask();
    bool InvertSelectedMask();
    bool PerformOnSelectedMask(EMaskOperations op, bool strong);
    void CopySelectedMaskToUndo();
    bool CopyUndoToSelectedMask();
    void ClearUndo();
    void CopySelectedMaskToClipboard();
    bool CopyClipboardToSelectedMask();
    bool LoadToSelectedMask();
    void SaveSelectedMask() const;

    void UtilizeOverlayMask();
    void ClearOverlayMask();

    // Storage (SePa_Storage.cpp): the resolution key and one group per slot
    // into ini, one raw file per occupied mask into folder.
    void tSave(CIniFile &ini, const QString &folder) const;
    // A digest of everything a project keeps of the masks (the size, each
    // mask's settings and painted content); equal digests: nothing changed.
    size_t Fingerprint() const;
    void tLoad(const CIniFile &ini, const QString &folder);
    QString FilePath(const QString &folder, const QString &identifier, unsigned int index) const;

signals:
    void SigUpdate(quint32 flags);

public slots:
    void OnSelectMask(const CSePa_MaskDescription &mask);

protected:
    void tPerformCrop(const Helper::CRect &rect, CSePa_MaskBuffer &temp) override;
    void tPerformMirror(CSePa_MaskBuffer &temp) override;
    void tPerformFlip(CSePa_MaskBuffer &temp) override;
    void tPerformRotateLeft(CSePa_MaskBuffer &temp) override;
    void tPerformRotateRight(CSePa_MaskBuffer &temp) override;
    void ForEachTaskBuffer(const std::function<void(CSePa_MaskBuffer &)> &visit) override;

private:
    void tPerformTask(ETask task, const Helper::CRect &rect, CSePa_MaskBuffer &temp);
    // Every enabled slot in storage order: standard, composite, texture.
    void ForEachEnabled(const std::function<void(CSePa_MaskDescription::EType, unsigned int, CSePa_MaskBuffer &,
                                                 SSePa_MaskParam &)> &visit);
    static bool CopyMask(const CSePa_MaskBuffer &from, CSePa_MaskBuffer &to);
    void ConvertToPicture(const CSePa_MaskBuffer &mask, Helper::CARGB32Buffer &pixels, QImage &image);

    bool m_bInitialised = false;
    bool m_bSelectedImageValid = false;
    bool m_bOverlayImageValid = false;
    int m_iPartialMargin = 2;
    CSePa_MaskDescription m_SelectedMask;
    CSePa_MaskDescription m_ClipboardMask;
    CSePa_MaskDescription m_UndoMask;
    QImage m_SelectedMaskImage;
    QImage m_OverlayMaskImage;
    QImage m_EmptyImage;
    Helper::CARGB32Buffer m_SelectedMaskPixels;
    Helper::CARGB32Buffer m_OverlayMaskPixels;
    Helper::CARGB32Buffer m_PartialPixels;
    std::unique_ptr<CSePa_MaskBuffer> m_pClipboardBuffer;
    std::unique_ptr<CSePa_MaskBuffer> m_pUndoBuffer;
    std::unique_ptr<CSePa_MaskBuffer> m_pOverlayMask;
    std::array<std::unique_ptr<CSePa_MaskBuffer>, 12> m_apStandardMask;
    std::array<std::unique_ptr<CSePa_MaskBuffer>, 4> m_apCompositeMask;
    std::array<std::unique_ptr<CSePa_MaskBuffer>, 16> m_apTextureMask;
    std::unique_ptr<CSePa_MaskBuffer> m_pInvalidMask;
    std::array<std::unique_ptr<SSePa_MaskParam>, 12> m_apStandardParam;
    std::array<std::unique_ptr<SSePa_MaskParam>, 4> m_apCompositeParam;
    std::array<std::unique_ptr<SSePa_MaskParam>, 16> m_apTextureParam;
    std::unique_ptr<SSePa_MaskParam> m_pInvalidParam;
};

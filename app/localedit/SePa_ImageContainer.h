#pragma once
// The composite pictures of the selective painter: one RGB48 picture per
// composite slot at the mask size. Only enabled slots get memory (none in
// the shipped table); a fresh picture shows the grey checkerboard.

#include "app/localedit/SePa_BufferContainer.h"

#include <QtCore/QObject>

#include <array>
#include <memory>

class CIniFile;

using CSePa_ImageBuffer = CSePa_Buffer<Helper::CRGB48Buffer>;

class CSePa_ImageContainer : public QObject, public CSePa_BufferContainer<CSePa_ImageBuffer>
{
    Q_OBJECT
public:
    static const QString ID_COMPOSITE_RESOLUTION;
    static const QString ID_COMPOSITE_IMAGE;

    explicit CSePa_ImageContainer(ISelectivePainterWindow *painter, QObject *parent = nullptr);
    ~CSePa_ImageContainer() override;

    void Reset() {}
    void Exit() {}
    // As the mask container: pictures of another size that hold content are
    // resampled (nearest pixel); new ones show the checkerboard.
    void tCreateImages(const Helper::CSize &size);
    void DestroyImages();
    // CSePa_ExceptionImagesNotAvailable when not created.
    void tInit();

    CSePa_ImageBuffer &AccessCompositeImage(unsigned int index);

    void tSave(CIniFile &ini, const QString &folder) const;
    void tLoad(const CIniFile &ini, const QString &folder);
    QString FilePath(const QString &folder, const QString &identifier, unsigned int index) const;

protected:
    void tPerformCrop(const Helper::CRect &rect, CSePa_ImageBuffer &temp) override;
    void tPerformMirror(CSePa_ImageBuffer &temp) override;
    void tPerformFlip(CSePa_ImageBuffer &temp) override;
    void tPerformRotateLeft(CSePa_ImageBuffer &temp) override;
    void tPerformRotateRight(CSePa_ImageBuffer &temp) override;
    void ForEachTaskBuffer(const std::function<void(CSePa_ImageBuffer &)> &visit) override;

private:
    void tPerformTask(ETask task, const Helper::CRect &rect, CSePa_ImageBuffer &temp);

    std::array<std::unique_ptr<CSePa_ImageBuffer>, 4> m_apCompositeImage;
    std::unique_ptr<CSePa_ImageBuffer> m_pInvalidImage;
};

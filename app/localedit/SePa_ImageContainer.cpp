/*
 * Creates, resizes, transforms and hands out the four composite pictures. Creation and the
 * geometric tasks run through ForEachTaskBuffer and so touch only enabled slots, while the base
 * container does the work on a single buffer. tCreateImages comes first; tInit checks that it has
 * happened, and until then AccessCompositeImage gives out only a placeholder.
 */
#include "app/localedit/SePa_ImageContainer.h"

#include "app/localedit/SePa_Exceptions.h"
#include "app/localedit/SePa_MaskDescription.h"

#include <cstdio>
#include <cstring>

const QString CSePa_ImageContainer::ID_COMPOSITE_RESOLUTION = QStringLiteral("CompositeImageResolution");
const QString CSePa_ImageContainer::ID_COMPOSITE_IMAGE = QStringLiteral("CompositeImage");

namespace {
bool Enabled(unsigned int slot) { return CSePa_MaskDescription::sIsEnabled(CSePa_MaskDescription::eTYPE_COMPOSITE, slot); }
}

CSePa_ImageContainer::CSePa_ImageContainer(ISelectivePainterWindow *painter, QObject *parent)
    : QObject(parent), CSePa_BufferContainer<CSePa_ImageBuffer>(painter)
{
    // Stands in when no real picture can be returned, so that AccessCompositeImage always has
    // something to refer to.
    m_pInvalidImage = std::make_unique<CSePa_ImageBuffer>(SSePa_ParamBase::ePARAM_NONE, static_cast<unsigned int>(-1));
    for (unsigned int i = 0; i < m_apCompositeImage.size(); ++i)
        m_apCompositeImage[i] = std::make_unique<CSePa_ImageBuffer>(SSePa_ParamBase::ePARAM_COMPOSITE_IMAGE, i);
}

CSePa_ImageContainer::~CSePa_ImageContainer() { DestroyImages(); }

void CSePa_ImageContainer::ForEachTaskBuffer(const std::function<void(CSePa_ImageBuffer &)> &visit)
{
    for (unsigned int i = 0; i < m_apCompositeImage.size(); ++i)
        if (Enabled(i))
            visit(*m_apCompositeImage[i]);
}

void CSePa_ImageContainer::tCreateImages(const Helper::CSize &size)
{
    if (m_bCreated) {
        bool same = true;
        ForEachTaskBuffer([&](CSePa_ImageBuffer &image) { same = same && IsBufferValid(image, size); });
        if (same)
            return;
    }
    // Resizing destroys the old buffers, so occupied pictures are copied aside first. Capacity is
    // multiplied by the sample size because memcpy counts bytes.
    std::vector<std::pair<CSePa_ImageBuffer *, std::unique_ptr<Helper::CRGB48Buffer>>> kept;
    ForEachTaskBuffer([&](CSePa_ImageBuffer &image) {
        if (!image.IsOccupied() || !image.IsValid())
            return;
        auto copy = std::make_unique<Helper::CRGB48Buffer>();
        copy->Create(image.Size());
        std::memcpy(copy->Data(), image.Data(), static_cast<size_t>(image.Capacity()) * sizeof(uint16_t));
        kept.emplace_back(&image, std::move(copy));
    });
    if (m_bCreated) {
        BeginDestroy();
        ForEachTaskBuffer([&](CSePa_ImageBuffer &image) { DestroyBuffer(image); });
        CommitDestroy();
    }
    BeginCreate();
    bool any = false;
    ForEachTaskBuffer([&](CSePa_ImageBuffer &image) {
        if (size.width < 1 || size.height < 1)
            throw Helper::CExceptionInvalidParameter();
        CreateBuffer(image, size);
        any = true;
    });
    SetCreated(size);
    // The checkerboard goes in before the kept pictures; the other order would paint over them.
    if (any)
        ForEachTaskBuffer([](CSePa_ImageBuffer &image) { image.SetCheckerboard(); });
    for (auto &[image, copy] : kept) {
        SePa_ResampleNearest(*copy, *image);
        // Marks the picture as holding content, without which the next resize would not keep it.
        image->Param().bOccupied = true;
    }
}

void CSePa_ImageContainer::DestroyImages()
{
    BeginDestroy();
    // Goes through all the slots, enabled or not, unlike the creation.
    for (auto &image : m_apCompositeImage)
        DestroyBuffer(*image);
    CommitDestroy();
}

void CSePa_ImageContainer::tInit()
{
    if (!m_bCreated)
        throw CSePa_ExceptionImagesNotAvailable();
    if (m_Size.width < 1 || m_Size.height < 1)
        throw Helper::CExceptionInvalidParameter();
}

CSePa_ImageBuffer &CSePa_ImageContainer::AccessCompositeImage(unsigned int index)
{
    // An index above 3 or a call before creation gets the shared placeholder, emptied each time in
    // case an earlier caller wrote to it. Callers should test the buffer before use.
    if (m_bCreated && index <= 3)
        return *m_apCompositeImage[index];
    m_pInvalidImage->Empty();
    return *m_pInvalidImage;
}

void CSePa_ImageContainer::tPerformTask(ETask task, const Helper::CRect &rect, CSePa_ImageBuffer &temp)
{
    // The class name is needed because this method hides the base version, which takes the buffer
    // to work on as a fourth argument. temp is shared by the buffers in turn, so nothing in it
    // lasts from one to the next.
    ForEachTaskBuffer([&](CSePa_ImageBuffer &image) { CSePa_BufferContainer::tPerformTask(task, rect, temp, image); });
}

void CSePa_ImageContainer::tPerformCrop(const Helper::CRect &rect, CSePa_ImageBuffer &temp)
{
    std::printf("CSePa_ImageContainer::tPerformCrop()\n");
    tPerformTask(eTASK_CROP, rect, temp);
}
void CSePa_ImageContainer::tPerformMirror(CSePa_ImageBuffer &temp)
{
    std::printf("CSePa_ImageContainer::tPerformMirror()\n");
    // Only the crop uses a rectangle; mirror, flip and the rotations pass an empty one.
    tPerformTask(eTASK_MIRROR, Helper::CRect(), temp);
}
void CSePa_ImageContainer::tPerformFlip(CSePa_ImageBuffer &temp)
{
    std::printf("CSePa_ImageContainer::tPerformFlip()\n");
    tPerformTask(eTASK_FLIP, Helper::CRect(), temp);
}
void CSePa_ImageContainer::tPerformRotateLeft(CSePa_ImageBuffer &temp)
{
    std::printf("CSePa_ImageContainer::tPerformRotateLeft()\n");
    tPerformTask(eTASK_ROTATE_LEFT, Helper::CRect(), temp);
}
void CSePa_ImageContainer::tPerformRotateRight(CSePa_ImageBuffer &temp)
{
    std::printf("CSePa_ImageContainer::tPerformRotateRight()\n");
    tPerformTask(eTASK_ROTATE_RIGHT, Helper::CRect(), temp);
}

QString CSePa_ImageContainer::FilePath(const QString &folder, const QString &identifier, unsigned int index) const
{
    // The index is padded to two digits: CompositeImage with index 3 gives CompositeImage03.dat in
    // the folder.
    return QStringLiteral("%1/%2%3.dat").arg(folder, identifier).arg(index, 2, 10, QLatin1Char('0'));
}

// Mask descriptions, records, and the mask and composite-picture containers
// with their geometric tasks.

#include "app/localedit/SePa_Exceptions.h"
#include "tests/app/localedit/fakepainterwindow.h"
#include "tests/support/enginestart.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

namespace {

using D = CSePa_MaskDescription;

// --- descriptions and records ------------------------------------------------

TEST(SePaMaskDescription, ShippedTable)
{
    EXPECT_FALSE(D().IsValid());
    D d;
    // A refused Set must leave both fields at NONE, so a caller that ignores the result still
    // holds an invalid description and not the requested type without a sub-type.
    EXPECT_FALSE(d.Set(D::eTYPE_STANDARD, D::eSUBTYPE_SHARPEN));
    EXPECT_EQ(d.m_eType, D::eTYPE_NONE);
    EXPECT_EQ(d.m_eSubType, D::eSUBTYPE_NONE);
    struct SCase
    {
        D::EType type;
        unsigned int index;
        bool valid;
        int subType;
    };
    // Index 5 lies inside the twelve standard slots but is switched off, while 12 is one past the
    // last slot; both are refused the same way and read as -1. Composite and texture have no
    // enabled slot, so even their index 0 fails.
    for (const SCase c : {SCase{D::eTYPE_STANDARD, 3, true, 3}, SCase{D::eTYPE_STANDARD, 12, false, -1},
                          SCase{D::eTYPE_STANDARD, 5, false, -1}, SCase{D::eTYPE_STANDARD, 9, true, 9},
                          SCase{D::eTYPE_COMPOSITE, 0, false, -1}, SCase{D::eTYPE_TEXTURE, 0, false, -1}}) {
        const D m(c.type, c.index);
        EXPECT_EQ(m.IsValid(), c.valid) << c.type << "/" << c.index;
        EXPECT_EQ(static_cast<int>(m.m_eSubType), c.subType);
        if (c.valid) {
            EXPECT_EQ(m.SubTypeIdx(), c.subType);
        }
    }
    EXPECT_EQ(D::sNumEnabled(D::eTYPE_STANDARD), 7u);
    EXPECT_EQ(D::sNumEnabled(D::eTYPE_COMPOSITE), 0u);
    EXPECT_EQ(D::sNumEnabled(D::eTYPE_TEXTURE), 0u);
    // A type value with no table of its own counts as zero enabled slots.
    EXPECT_EQ(D::sNumEnabled(static_cast<D::EType>(3)), 0u);
    EXPECT_NE(StandardMask(1), StandardMask(2));
}

TEST(SePaMaskDescription, TestHookEnablesTheDormantSlots)
{
    {
        // The inner block sets the lifetime of the override. Its destructor puts the shipped table
        // back, which the count after the block checks; a leaked override would change the slot
        // counts that other tests in the process expect.
        CAllSubTypesEnabled all;
        EXPECT_EQ(D::sNumEnabled(D::eTYPE_STANDARD), 12u);
        EXPECT_EQ(D::sNumEnabled(D::eTYPE_COMPOSITE), 4u);
        EXPECT_EQ(D::sNumEnabled(D::eTYPE_TEXTURE), 16u);
        // The stored sub-type is eSUBTYPE_COMPOSITE_FIRST + 2, whereas SubTypeIdx counts from the
        // start of the description's own type and gives 2 again.
        const D composite(D::eTYPE_COMPOSITE, 2);
        EXPECT_TRUE(composite.IsValid());
        EXPECT_EQ(composite.SubTypeIdx(), 2);
    }
    EXPECT_EQ(D::sNumEnabled(D::eTYPE_COMPOSITE), 0u);
}

TEST(SePaMaskParam, DefaultsRangesAndModified)
{
    const SSePa_MaskParam p(SSePa_ParamBase::ePARAM_TEXTURE_TYPE, 0);
    EXPECT_FALSE(p.bActive);
    EXPECT_FLOAT_EQ(p.Intensity(), 1.0f);
    EXPECT_FLOAT_EQ(p.COM_Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(p.COM_ScrollH(), 0.0f);
    EXPECT_FLOAT_EQ(p.COM_Luminance(), 1.0f);
    EXPECT_FLOAT_EQ(p.COM_Aspect(), 1.0f);
    EXPECT_FLOAT_EQ(p.TXT_Scale(), 1.0f);
    EXPECT_FLOAT_EQ(p.TXT_Specularity(), 1.0f);
    EXPECT_FLOAT_EQ(p.TXT_Luminance(), 1.0f);
    EXPECT_FLOAT_EQ(p.TXT_ImageStructure(), 1.0f);
    EXPECT_FLOAT_EQ(p.TXT_DistortH(), 0.0f);
    EXPECT_FLOAT_EQ(p.TXT_DistortV(), 0.5f);
    EXPECT_FLOAT_EQ(p.TXT_ColorSource(), 0.5f);
    EXPECT_EQ(p.iTXT_TextureIdx, -1);
    EXPECT_TRUE(p.strCOM_ImagePath.isEmpty());

    SSePa_MaskParam q = p;
    // The relative fields are public and take values outside 0 to 1, so the limit has to be kept
    // by the getters: 1.2 reads as the top of the scale range, 10, and -0.3 as the bottom of the
    // zoom range, 0.5.
    q.fTXT_ScaleRel = 1.2f;
    q.fCOM_ZoomRel = -0.3f;
    EXPECT_FLOAT_EQ(q.TXT_Scale(), 10.0f);
    EXPECT_FLOAT_EQ(q.COM_Zoom(), 0.5f);

    SSePa_MaskParam r = p;
    // The active flag and the intensity do not count as modified parameters, and SetParamDefaults
    // below leaves both alone for the same reason: they belong to the mask as a whole and not to
    // its composite or texture settings.
    r.bActive = true;
    r.fIntensityRel = 0.3f;
    EXPECT_FALSE(r.AreParamModified(p));
    // The comparison has no tolerance of this size; a step of one millionth is already a
    // modification.
    r.fTXT_ColorSourceRel += 1e-6f;
    EXPECT_TRUE(r.AreParamModified(p));
    r.SetParamDefaults();
    EXPECT_TRUE(r.bActive);
    EXPECT_FLOAT_EQ(r.fIntensityRel, 0.3f);
    EXPECT_FALSE(r.AreParamModified(p));
}

// --- containers ----------------------------------------------------------------

void Paint(CSePa_MaskBuffer &mask)
{
    // The value tells where a pixel came from, so a test can work out what must arrive after a
    // move: (5, 7) holds 1 + 5 + 7000 = 7006. From row 66 on the sum passes 65535 and the cast
    // keeps its low 16 bits, so values in tall masks are no longer in rising order.
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            *mask.Pixel(x, y) = static_cast<uint16_t>(1 + x + 1000 * y);
    // Writing through Pixel does not mark the mask. Without this flag the container treats the
    // mask as empty, and resampling or rotating would drop the pattern.
    mask.Param().bOccupied = true;
}

TEST(SePaMaskContainer, CreationKeepsOrResamples)
{
    CFakePainterWindow w;
    CSePa_MaskContainer &m = w.m_Masks;
    m.tCreateMasks(Helper::CSize(400, 300));
    EXPECT_EQ(m.BufferCount(), 10u); // seven standard masks, clipboard, undo, overlay
    // Asking for a slot that is not enabled gives an empty buffer instead of throwing, so callers
    // have to check IsEmpty before they touch pixels.
    EXPECT_TRUE(m.AccessMask(D(D::eTYPE_COMPOSITE, 0)).IsEmpty());
    Paint(m.AccessMask(StandardMask(3)));
    // Creating again at the same size is harmless to painted masks: the pattern is still there
    // afterwards.
    m.tCreateMasks(Helper::CSize(400, 300));
    EXPECT_EQ(*m.AccessMask(StandardMask(3)).Pixel(5, 7), 1 + 5 + 7000);

    // Another size: the painted mask follows by the nearest pixel, the
    // others are new and empty.
    m.tCreateMasks(Helper::CSize(200, 150));
    CSePa_MaskBuffer &resampled = m.AccessMask(StandardMask(3));
    ASSERT_EQ(resampled.Width(), 200);
    EXPECT_TRUE(resampled.IsOccupied());
    // Both sides are halved, so target pixel (10, 20) takes source pixel (20, 40), whose value is
    // 1 + 20 + 40000 = 40021.
    EXPECT_EQ(*resampled.Pixel(10, 20), 1 + 20 + 1000 * 40);
    EXPECT_FALSE(m.AccessMask(StandardMask(1)).IsOccupied());
    EXPECT_THROW(m.tCreateMasks(Helper::CSize(0, 5)), Helper::CExceptionInvalidParameter);
}

TEST(SePaMaskContainer, TheBuffersAreMadeTogetherAndAFailureReachesTheCaller)
{
    // The ten buffers are made on threads of their own: each is zero-filled
    // and counted, and a size no buffer can take throws to the caller.
    CFakePainterWindow w;
    CSePa_MaskContainer &m = w.m_Masks;
    m.tCreateMasks(Helper::CSize(640, 480));
    EXPECT_EQ(m.BufferCount(), 10u);
    // Ten buffers of 640 x 480 pixels at two bytes a pixel make 6144000 bytes; the clipboard, undo
    // and overlay buffers count as much as the masks.
    EXPECT_EQ(m.MemorySize(), 10u * 640 * 480 * 2);
    // These are the seven enabled standard slots; the numbers left out, such as 5, have no buffer
    // to look at.
    for (int slot : {0, 1, 2, 3, 4, 8, 9}) {
        const CSePa_MaskBuffer &mask = m.AccessMask(StandardMask(slot));
        EXPECT_EQ(mask.Width(), 640);
        EXPECT_FALSE(mask.IsOccupied());
        EXPECT_TRUE(std::all_of(mask.Data(), mask.Data() + mask.Capacity(), [](uint16_t v) { return v == 0; }));
    }
    CFakePainterWindow other;
    // 70000 x 70000 is 4.9 thousand million pixels, more than a 32-bit count can hold, so the size
    // has to be refused and not wrapped to a small one. After the failure the container must still
    // report that it is not created.
    EXPECT_THROW(other.m_Masks.tCreateMasks(Helper::CSize(70000, 70000)), Helper::CExceptionInvalidParameter);
    EXPECT_FALSE(other.m_Masks.IsCreated());
}

TEST(SePaMaskContainer, RotationsFlipsMirrorsAndCrops)
{
    CFakePainterWindow w;
    CSePa_MaskContainer &m = w.m_Masks;
    m.tCreateMasks(Helper::CSize(300, 200));
    Paint(m.AccessMask(StandardMask(0)));
    // 60000 is the 300 x 200 pixels of the mask. The pattern is copied out because the turns below
    // change the container's own pixels.
    std::vector<uint16_t> before(m.AccessMask(StandardMask(0)).Data(), m.AccessMask(StandardMask(0)).Data() + 60000);
    // This mask gets pixels but is left unmarked on purpose. The rotation must give it back
    // zeroed, which shows that the content of unoccupied masks is not carried along.
    CSePa_MaskBuffer &unoccupied = m.AccessMask(StandardMask(1));
    std::fill(unoccupied.Data(), unoccupied.Data() + unoccupied.Capacity(), uint16_t{5});

    m.tRotateRight();
    EXPECT_EQ(m.Size(), Helper::CSize(200, 300));
    // A right turn of a 300 x 200 mask sends (x, y) to (199 - y, x), so the first pixel, with
    // value 1, lands in the top right corner at (199, 0).
    EXPECT_EQ(*m.AccessMask(StandardMask(0)).Pixel(199, 0), 1);
    EXPECT_EQ(*m.AccessMask(StandardMask(1)).Pixel(10, 10), 0);
    m.tRotateLeft();
    // The mask is looked up again on each call, since the container's buffers change size between
    // the calls. The width is compared too, because equal pixel counts alone would not tell 300 x
    // 200 from 200 x 300.
    auto same = [&] {
        const CSePa_MaskBuffer &b = m.AccessMask(StandardMask(0));
        return b.Width() == 300 && std::equal(before.begin(), before.end(), b.Data());
    };
    EXPECT_TRUE(same());
    m.tRotateLeft();
    // A left turn sends (x, y) to (y, 299 - x), so the first pixel lands in the bottom left corner
    // at (0, 299).
    EXPECT_EQ(*m.AccessMask(StandardMask(0)).Pixel(0, 299), 1);
    m.tRotateRight();
    // Mirroring and flipping are each their own inverse, so two runs must restore the pattern bit
    // for bit.
    for (int twice = 0; twice < 2; ++twice)
        m.tMirror();
    EXPECT_TRUE(same());
    for (int twice = 0; twice < 2; ++twice)
        m.tFlip();
    EXPECT_TRUE(same());

    m.tCrop(Helper::CRect(20, 10, 220, 110)); // left, top, right, bottom: one past the last kept
    EXPECT_EQ(m.Size(), Helper::CSize(200, 100));
    // The new origin is the old pixel (20, 10), which holds 1 + 20 + 10000 = 10021.
    EXPECT_EQ(*m.AccessMask(StandardMask(0)).Pixel(0, 0), 1 + 20 + 10000);
}

// One rectangle tCrop has to refuse, with a name that is printed when the check fails.
struct SBadCrop
{
    const char *name;
    Helper::CRect rect;
};

TEST(SePaMaskContainer, BadTasksThrowAndChangeNothing)
{
    // Measured against a 300 x 200 mask, the first rectangle has top equal to bottom and so no
    // rows, the second ends at column 350, and the third starts at column -5.
    for (const SBadCrop c : {SBadCrop{"no row", Helper::CRect(0, 10, 50, 10)},
                             SBadCrop{"beyond", Helper::CRect(0, 0, 350, 100)},
                             SBadCrop{"negative origin", Helper::CRect(-5, 0, 50, 50)}}) {
        CFakePainterWindow w;
        CSePa_MaskContainer &m = w.m_Masks;
        m.tCreateMasks(Helper::CSize(300, 200));
        Paint(m.AccessMask(StandardMask(2)));
        EXPECT_THROW(m.tCrop(c.rect), Helper::CExceptionInvalidParameter) << c.name;
        EXPECT_EQ(m.Size(), Helper::CSize(300, 200)) << c.name;
        // The last pixel's sum is 199300, which is stored as 2692 in 16 bits; the cast makes the
        // expected value wrap as it did in Paint.
        EXPECT_EQ(*m.AccessMask(StandardMask(2)).Pixel(299, 199), static_cast<uint16_t>(1 + 299 + 199000)) << c.name;
    }
    CFakePainterWindow w;
    w.m_Masks.tRotateRight(); // not created: nothing
    EXPECT_FALSE(w.m_Masks.IsCreated());
    // An image task that was given no input or output buffers must throw when it is set up, before
    // it could run on nothing.
    Helper::CImageBufferIO<CSePa_MaskBuffer> io;
    EXPECT_THROW(io.tSetUpIOBuffer(), Helper::CExceptionIOFailure);
}

TEST(SePaMaskContainer, SelectionUndoClipboardAndOperations)
{
    CFakePainterWindow w;
    CSePa_MaskContainer &m = w.m_Masks;
    // tInit needs existing masks and throws without them. Open keeps the right order: create the
    // masks and images first, then initialise the containers and the painter.
    EXPECT_THROW(m.tInit(), CSePa_ExceptionMasksNotAvailable);
    w.Open();
    const D a = StandardMask(1), b = StandardMask(2);
    m.OnSelectMask(a);
    Paint(m.AccessSelectedMask());
    // The undo copy belongs to the mask it was taken from: it becomes unavailable while b is
    // selected and available again when a comes back. The clipboard is not tied to a mask, which
    // is what lets it carry a's pixels into b.
    m.CopySelectedMaskToUndo();
    m.CopySelectedMaskToClipboard();
    EXPECT_TRUE(m.IsUndoAvailable());
    m.OnSelectMask(b);
    EXPECT_FALSE(m.IsUndoAvailable());
    EXPECT_TRUE(m.IsClipboardAvailable());
    ASSERT_TRUE(m.CopyClipboardToSelectedMask());
    EXPECT_EQ(*m.AccessSelectedMask().Pixel(3, 4), 1 + 3 + 4000);
    EXPECT_TRUE(m.AccessSelectedMask().IsOccupied());
    // Pasting also switches the target mask on, so the pasted content takes part in the result at
    // once.
    EXPECT_TRUE(m.GetSelectedMaskParam().bActive);
    m.OnSelectMask(a);
    EXPECT_TRUE(m.IsUndoAvailable());
    ASSERT_TRUE(m.InvertSelectedMask());
    // Inverting subtracts from 65535, so the painted 1 becomes 65534, and a second inversion
    // restores it without loss.
    EXPECT_EQ(*m.AccessSelectedMask().Pixel(0, 0), 65534);
    ASSERT_TRUE(m.InvertSelectedMask());
    EXPECT_EQ(*m.AccessSelectedMask().Pixel(0, 0), 1);
    ASSERT_TRUE(m.CopyUndoToSelectedMask());
    EXPECT_FALSE(m.CopyUndoToSelectedMask()); // a second undo does nothing
    EXPECT_TRUE(m.PerformOnSelectedMask(CSePa_MaskContainer::eDILATE, true));
    EXPECT_TRUE(m.PerformOnSelectedMask(CSePa_MaskContainer::eSMOOTH, false));
    // An operation value that is not known is answered with false and no exception.
    EXPECT_FALSE(m.PerformOnSelectedMask(static_cast<CSePa_MaskContainer::EMaskOperations>(7), false));
    ASSERT_TRUE(m.ClearSelectedMask());
    EXPECT_FALSE(m.AccessSelectedMask().IsOccupied());

    // After a rotation neither undo nor clipboard survives, and the overlay is empty.
    m.CopySelectedMaskToUndo();
    std::fill(m.AccessOverlayMask().Data(), m.AccessOverlayMask().Data() + 100, uint16_t{9});
    m.UtilizeOverlayMask();
    m.tRotateLeft();
    EXPECT_FALSE(m.IsUndoAvailable());
    EXPECT_FALSE(m.IsClipboardAvailable());
    EXPECT_EQ(m.AccessOverlayMask().Data()[0], 0);
}

TEST(SePaMaskContainer, LoadAndSaveThroughTheWindow)
{
    CFakePainterWindow w;
    w.Open();
    CSePa_MaskContainer &m = w.m_Masks;
    m.OnSelectMask(StandardMask(8));
    EXPECT_FALSE(m.LoadToSelectedMask()); // cancelled: empty answer
    EXPECT_TRUE(w.m_LoadedPaths.isEmpty());
    w.m_strDialogAnswer = QStringLiteral("/pictures/mask.png");
    w.m_iLoadResult = -1;
    EXPECT_FALSE(m.LoadToSelectedMask());
    EXPECT_FALSE(m.AccessSelectedMask().IsOccupied());
    w.m_iLoadResult = 0;
    EXPECT_TRUE(m.LoadToSelectedMask());
    EXPECT_TRUE(m.AccessSelectedMask().IsOccupied());
    EXPECT_TRUE(m.GetSelectedMaskParam().bActive);
    // The last pixel of the 600 x 400 mask shows that the load covered the whole buffer and that
    // its size was passed on correctly.
    EXPECT_EQ(*m.AccessSelectedMask().Pixel(599, 399), 40000);
    m.SaveSelectedMask();
    ASSERT_EQ(w.m_SavedSizes.size(), 1);
    EXPECT_EQ(w.m_SavedSizes.front(), QSize(600, 400));
}

TEST(SePaMaskContainer, PartialPictureAtTheCorner)
{
    CFakePainterWindow w;
    w.Open();
    CSePa_MaskContainer &m = w.m_Masks;
    m.OnSelectMask(StandardMask(0));
    CSePa_MaskBuffer &mask = m.AccessSelectedMask();
    // The pixels are written directly, so the mask picture does not know of them yet. Whatever
    // shows up in it later was drawn by the partial renewal below.
    std::fill(mask.Data(), mask.Data() + mask.Capacity(), uint16_t{65535});
    SSePa_Brush brush;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    brush.Set(Helper::CPoint(0, 0), Helper::CPoint(0, 0), 10, 10.0f / 1024.0f, picture);
    m.GenerateSelectedMaskImage(brush); // the picture is valid already: only the brush square changes
    // With the brush at the corner, just the lower right part of its square falls inside the
    // picture. The renewed area reaches pixel 6 in both directions; from 7 on, the picture keeps
    // its old, fully transparent value although the mask is full there.
    const QImage &image = m.GetSelectedMaskImage();
    EXPECT_NE(image.pixel(6, 6), 0u);
    EXPECT_EQ(image.pixel(7, 0), 0u);
    EXPECT_EQ(image.pixel(0, 7), 0u);
}

TEST(SePaImageContainer, StandByAndDormantSlots)
{
    CFakePainterWindow w;
    CSePa_ImageContainer &images = w.m_Images;
    EXPECT_THROW(images.tInit(), CSePa_ExceptionImagesNotAvailable);
    // A 1 x 1 size is enough for tInit to accept the container. With no composite slot enabled
    // there is still no image behind it.
    images.tCreateImages(Helper::CSize(1, 1));
    EXPECT_NO_THROW(images.tInit());
    EXPECT_TRUE(images.AccessCompositeImage(0).IsEmpty());
    // Index 4 is one past the four composite slots and gives an empty buffer of width 0 instead of
    // an error.
    EXPECT_TRUE(images.AccessCompositeImage(4).IsEmpty());
    EXPECT_EQ(images.AccessCompositeImage(4).Width(), 0);

    // The slots are enabled before the second window is built and its images are created. Locals
    // are destroyed in reverse order, so that window is also gone before the table is restored.
    CAllSubTypesEnabled all;
    CFakePainterWindow dormant;
    CSePa_ImageContainer &c = dormant.m_Images;
    c.tCreateImages(Helper::CSize(64, 32));
    CSePa_ImageBuffer &image = c.AccessCompositeImage(1);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_FALSE(image.IsOccupied());
    EXPECT_NE(image.Data()[0], 0); // the checkerboard
    // As with masks, the flag decides whether a rotation carries the pixels along; without it the
    // checkerboard would be lost.
    image.Param().bOccupied = true;
    const uint16_t corner = *image.Pixel(0, 0);
    c.tRotateRight();
    EXPECT_EQ(c.Size(), Helper::CSize(32, 64));
    // The 64 x 32 image turned right is 32 wide, so its first pixel arrives at (31, 0).
    EXPECT_EQ(*c.AccessCompositeImage(1).Pixel(31, 0), corner);
    EXPECT_EQ(*c.AccessCompositeImage(2).Pixel(5, 5), 0); // unoccupied: zero, no checkerboard
}

} // namespace

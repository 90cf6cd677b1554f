#pragma once
// A region-shape view on a generated picture, laid out by hand so that its
// image frame is exactly 400 x 300 pixels from (5, 5): a shape's pixel
// centre is (5 + 400 * x, 5 + 300 * y). Pointer events go straight to the
// view, with or without the left button held.

#include "app/crop/geometrylabel.h"
#include "app/crop/orvgeometrypainter.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "tests/support/enginestart.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>

#include <memory>
#include <vector>

namespace geometrytest {

inline std::vector<unsigned short> Gradient(int w, int h)
{
    std::vector<unsigned short> picture(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                picture[(size_t(y) * w + x) * 3 + c] = static_cast<unsigned short>(20000 + (x * 30000) / w + c * 500);
    return picture;
}

// Sends a pointer event of the given kind at p; buttons held afterwards as
// an event of that kind has them.
inline void Mouse(QWidget *w, QEvent::Type type, QPoint p, bool held = true)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    if (type == QEvent::MouseButtonPress || (type == QEvent::MouseMove && held))
        buttons = Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

inline void Hover(QWidget *w, QPoint p)
{
    Mouse(w, QEvent::MouseMove, p, false);
}

class GeometryViewTest : public ::testing::Test
{
protected:
    static constexpr int kW = 401;
    static constexpr int kH = 301;

    void SetUp() override
    {
        m_Picture = Gradient(kW, kH);
        m_pPainter = std::make_unique<CGeometryPainter>(nullptr, [this](int *w, int *h) -> unsigned short * {
            *w = m_Picture.empty() ? 0 : kW;
            *h = m_Picture.empty() ? 0 : kH;
            return m_Picture.empty() ? nullptr : m_Picture.data();
        });
        m_pView = m_pPainter->View();
        m_pView->resize(kW + 10, kH + 10);
        m_pView->SetWorkingSize(QSize(kW, kH));
        m_pView->Update();
    }

    // Pixel position of relative picture coordinates.
    static QPoint At(float x, float y) { return QPoint(5 + int(x * 400.0f + 0.5f), 5 + int(y * 300.0f + 0.5f)); }

    // A shape in slot i with the given values, not selected.
    CGeometry *Place(unsigned int i, bool positive, float cx, float cy, float rx, float ry)
    {
        CGeometry *g = m_pView->Geometry(i);
        g->SetDefaults(positive);
        SGeometryData d = g->GetData();
        d.m_fCenterX = cx;
        d.m_fCenterY = cy;
        d.m_fRadiusX = rx;
        d.m_fRadiusY = ry;
        g->SetData(d);
        m_pView->Update();
        return g;
    }

    std::vector<unsigned short> m_Picture;
    std::unique_ptr<CGeometryPainter> m_pPainter;
    CGeometryLabel *m_pView = nullptr;
};

} // namespace geometrytest

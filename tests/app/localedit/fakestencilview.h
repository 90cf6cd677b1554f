#pragma once
// A stencil view of fixed geometry for tests without widgets: it shows the
// picture at one view pixel per picture pixel, answers the stencils' and the
// list's queries from its public fields and counts the list's change
// notices. With it, the stencil record the tests place.

#include "app/localedit/StencilList.h"

#include <algorithm>

class CFakeStencilView : public IStencilListView
{
public:
    CFakeStencilView(int w, int h)
        : width(w)
        , height(h)
    {
    }
    QPointF GetImagePos(const QPointF &p) const override { return {p.x() * width, p.y() * height}; }
    float RadiusRelToRadius(float r) const override { return r * float(std::min(width, height)); }
    bool IsStencilEditEnabled() const override { return true; }
    bool ShowSources() const override { return showSources; }
    bool IsSelected() const override { return selected; }
    int ImageWidth() const override { return width; }
    int ImageHeight() const override { return height; }
    const Helper::SImageMetric &SearchPicture() const override { return picture; }
    void StencilsChanged() override { ++changes; }

    int width, height;
    bool showSources = false;
    bool selected = false;
    // Invalid unless a test hands the view a picture to search.
    Helper::SImageMetric picture;
    int changes = 0;
};

// A stencil at (x, y) whose source is placed by hand unless findBestMatch.
inline SStencilData StencilAt(double x, double y, float radius = 0.025f, bool findBestMatch = false)
{
    SStencilData d;
    d.dDstX = x;
    d.dDstY = y;
    d.fRadiusRel = radius;
    d.bFindBestMatch = findBestMatch;
    return d;
}

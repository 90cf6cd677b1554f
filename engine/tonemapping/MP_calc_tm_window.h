#pragma once
// The edge-aware window loop of the windowed tone-mapping operators and the
// per-pixel formulas it is run with.

#pragma once
// Tables and per-pixel tone curves of the tone-mapping operators.

// The main view's picture: the background and the display that the decoder mode and the view
// mode select, painted afresh from the document on every paint.
#pragma once

#include "core/interfaces/Canvas.h"

namespace teltrace {

class CTeltraceDoc;

void PaintView(Canvas& canvas, const CTeltraceDoc& doc, int width, int height);

}  // namespace teltrace

// The design surface of a document as a picture: the painter on the cairo canvas,
// turned into a wxImage for the window, the printer and screenshots.
#pragma once

#include <cstdint>

#include <wx/image.h>

class CUIDoc;

// The part of the surface whose top-left pixel is the document point (originX, originY).
wxImage RenderDesignSurface(CUIDoc& doc, int32_t originX, int32_t originY, int32_t width, int32_t height);

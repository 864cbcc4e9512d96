/*
 * Keeps the source palette in a QPointer, which turns null if the palette is destroyed.
 */
#include "CElementMimeData.h"

#include "CElementTreeWidget.h"

CElementMimeData::CElementMimeData(CElementTreeWidget* palette) : m_palette(palette)
{
}

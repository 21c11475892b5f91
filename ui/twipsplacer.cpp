/*
 * Converts twips to pixels at the DPI the placer holds.
 */
#include "ui/twipsplacer.h"

#include "common/twips.h"

namespace orvessa {

int TwipsPlacer::px(int twips) const
{
    return twipsToPixels(twips, m_dpi);
}

} // namespace orvessa

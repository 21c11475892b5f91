#pragma once

#include "common/captionview.h"
#include "common/decodedframe.h"
#include "common/displaybase.h"
#include "common/elapsedstamp.h"
#include "grid/gridcontrol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvessa {

// The message table: set-up, header row, row counter with wrap-around,
// following the newest rows, and the cells of each accepted frame.
class MessageGrid {
public:
    // Rows kept in view above the next frame row.
    static constexpr int kFollowRows = 12;

    MessageGrid(GridControl &grid, CaptionView &label2, ElapsedStamp &stamp, const DisplayBase &base);

    // Called by initMessageGrid's step that enables the Clear button.
    std::function<void()> onClearEnabled;

    void initMessageGrid();
    void writeGridHeaders(std::string_view idHeader);
    void prepareGridForLine();
    // GridRow and MsgCount go up by one; MsgCount starts again at 0 after its maximum.
    void countAcceptedFrame();
    void postFrameToGrid(DecodedFrame &frame, bool accepted, std::string_view lineText);
    void onBClearClick();
    void onOption2Click();

    int16_t gridRow() const { return m_gridRow; }
    int32_t msgCount() const { return m_msgCount; }
    void setMsgCount(int32_t count) { m_msgCount = count; }
    // Puts the counter where thousands of frames would have: a test can
    // then reach the wrap-around in a few lines.
    void setGridRow(int16_t row) { m_gridRow = row; }

private:
    void setInitialWidths();
    const std::string &countText();

    GridControl &m_grid;
    CaptionView &m_label2;
    ElapsedStamp &m_stamp;
    const DisplayBase &m_base;
    int16_t m_gridRow = 0;
    int32_t m_msgCount = 0;
    // Label2's text, and the count it shows.
    std::string m_countText = "0";
    int32_t m_countShown = 0;
};

} // namespace orvessa

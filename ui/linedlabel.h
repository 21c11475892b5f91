#pragma once

#include <QLabel>
#include <QStaticText>

#include <vector>

namespace orvessa {

// A label of plain text lines, top left, that lays out only the lines that
// changed since it was last drawn: figures that change a few times a
// second cost a little painting, not a text layout of the whole.
class LinedLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<QStaticText> m_lines;
};

} // namespace orvessa

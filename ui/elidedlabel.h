#pragma once

#include "ui/panelelision.h"

#include <QLabel>

namespace orvessa {

// A one-line label that shows a text too long for it shortened as its
// elision says (by default with an ellipsis in the middle, so both ends of a
// path stay in sight); its text stays whole.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr, PanelElision elision = elideInTheMiddle);

    // The text as it is drawn in the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;

    PanelElision m_elision;
};

} // namespace orvessa

#pragma once

#include <QLabel>

namespace orvessa {

// A one-line label that shows a text too long for it with an ellipsis in
// the middle, so both ends of a path stay in sight; its text stays whole.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text as it is drawn in the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;
};

} // namespace orvessa

#pragma once

#include "ui/form1layout.h"

#include <QWidget>

namespace orvessa {

// The main window: its controls, placement and fixed frame.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    const Form1Layout &controls() const { return m_ui; }
    // The DPI the layout's twips were converted with.
    double logicalDpi() const { return m_logicalDpi; }

    // Centres the window, frame included as far as the platform knows it,
    // on its screen.
    void centreOnScreen();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectControls();

    double m_logicalDpi = 96.0;
    Form1Layout m_ui;
    bool m_placed = false;
};

} // namespace orvessa

#pragma once

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <type_traits>

namespace orvessa {

// A control's place in its container, in twips.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Creates the controls of a window in their containers, named and sized from
// twips at the window's logical DPI.
class TwipsPlacer {
public:
    explicit TwipsPlacer(double logicalDpi) : m_dpi(logicalDpi) {}

    template <class W>
    W *place(QWidget *container, const QString &name, Twips at, const std::optional<QFont> &font = {}) const
    {
        return placed(new W(container), name, at, font);
    }

    // Names and places a control made by the caller, for one that needs more than its container.
    template <class W>
    W *placed(W *widget, const QString &name, Twips at, const std::optional<QFont> &font = {}) const
    {
        widget->setObjectName(name);
        widget->setGeometry(px(at.left), px(at.top), px(at.width), px(at.height));
        if (font)
            widget->setFont(*font);
        return widget;
    }

    template <class W>
    W *captioned(QWidget *container, const QString &name, Twips at, const QString &text,
                 const std::optional<QFont> &font = {}) const
    {
        W *widget = place<W>(container, name, at, font);
        if constexpr (std::is_base_of_v<QGroupBox, W>)
            widget->setTitle(text);
        else
            widget->setText(text);
        return widget;
    }

    // A label as large as its caption, at a position only.
    QLabel *fittedLabel(QWidget *container, const QString &name, int left, int top, const QString &text,
                        const std::optional<QFont> &font = {}) const
    {
        auto *label = captioned<QLabel>(container, name, {left, top, 0, 0}, text, font);
        label->adjustSize();
        return label;
    }

    int px(int twips) const;
    double dpi() const { return m_dpi; }

private:
    double m_dpi = 96.0;
};

} // namespace orvessa

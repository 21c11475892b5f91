#pragma once

#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

namespace orvessa {

inline constexpr const char *kComPanelKey = "COM";
inline constexpr const char *kFilePathPanelKey = "FilePath";
inline constexpr const char *kNoticePanelKey = "Notice";

// The third panel's text while it has no news to tell.
QString statusNoticeText();

// StatusBar1 along the bottom edge of the main window, with the panels
// "COM", "FilePath" and the notice, as they read before start-up.
QStatusBar *buildStatusBar1(QWidget &form, double logicalDpi);

// Shows a folder in the "FilePath" panel, drawn with an ellipsis in the
// middle when the panel is too short for it, and whole as its tooltip.
void showFilePath(const QStatusBar &bar, const QString &path);

// The panel with the given key, or nullptr when the bar has none.
QLabel *statusPanel(const QStatusBar &bar, const QString &key);

} // namespace orvessa

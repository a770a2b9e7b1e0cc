#pragma once

class QWidget;

// When the environment variable VELTA_WINDOW_REPORT names a file, the texts of the
// window's labels, as shown, are written there after each refresh cycle, once its progress
// counts have come back: one "name<TAB>text" line per label, the file replaced whole. The
// end-to-end check compares them with what the server holds.
namespace WindowReport {

void writeIfAsked(const QWidget& window);

} // namespace WindowReport

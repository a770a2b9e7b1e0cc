#pragma once

class QWidget;

// The window font: Tahoma 8 point, drawn 11 pixels high at 96 dpi. Tahoma is
// loaded from the Wine fonts when the system does not know it; without it
// the default family is kept at the same pixel size.
void applyFormFont(QWidget* window);

#pragma once

#include <QImage>

// The pictures the program carries itself, whatever the skin: the title strip's expand,
// collapse and close buttons (a green frame around a see-through field, so the skin shows
// through), the FTP window's two copy arrows and the four images of its folder tree.
namespace stored {

QImage expandButton();    // chevron pointing down: the panel unrolls
QImage collapseButton();  // chevron pointing up: the panel rolls up
QImage closeButton();     // a cross

QImage arrowUpLeft();     // rises along the left edge from the PC frame into the Xbox frame
QImage arrowDownRight();  // falls along the right edge from the Xbox frame into the PC frame

QImage treeOpenFolder();
QImage treeClosedFolder();
QImage treeFile();
QImage treeConsole();

} // namespace stored

#pragma once

#include <QImage>

// The program's icon: a graphite remote in the default skin's colours, its green signal
// reaching a console. Drawn as shapes, so every size is sharp.
QImage paintIcon(int size);

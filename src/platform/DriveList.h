#pragma once

#include "platform/core/Volumes.h"

#include <QComboBox>

// A drive list box: a drop-down of the PC's volumes, each shown as its root folder and label.
// Its Drive is the chosen volume's root folder. Choosing another entry, or setting a Drive
// that differs from the current one, raises changed(); whether that drive can really be read
// is for the window to find out when it opens the drive's folders.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    QString drive() const;
    // Chooses the volume with that root folder, adding it to the list when it is not there.
    void setDrive(const QString& rootPath);

    // Lists the volumes mounted now, keeping the chosen drive when it is still there.
    void refresh();
    // Lists exactly these volumes (the chosen drive stays chosen when among them).
    void setVolumes(const QList<Volume>& volumes);

Q_SIGNALS:
    void changed();

private:
    static QString entryText(const Volume& volume);
    int indexOfRoot(const QString& rootPath) const;

    bool m_filling = false;
};
